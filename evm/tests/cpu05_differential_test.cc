// The core against the reference CPU of reference_cpu05.h: random programs over every
// opcode and addressing mode, in random memory from random registers, run in both and
// compared after every instruction (registers, flags, cycles, how it ended, the bytes it
// wrote) and in the whole of memory at the end. The seed is fixed; EVM_DIFFERENTIAL_SEED
// gives another, and a failure names the seed that repeats it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "core/bus.h"
#include "core/cpu05.h"
#include "reference_cpu05.h"

namespace evm {
namespace {

using testing::DatasheetRow;
using testing::kDatasheetRows;
using testing::ReferenceCpu05;
using testing::ReferenceEnd;

constexpr uint64_t kSeed = 0x68C05'2000;
constexpr int kSessions = 100;
constexpr int kProgramsPerSession = 200;
constexpr int kInstructionsPerProgram = 40;

uint64_t base_seed() {
  const char* text = std::getenv("EVM_DIFFERENTIAL_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 0) : kSeed;
}

// splitmix64: small, fast, and the same on every machine.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint8_t byte() { return static_cast<uint8_t>(next()); }
};

ReferenceEnd end_of(StepResult result) {
  switch (result) {
    case StepResult::kOk:
      return ReferenceEnd::kNext;
    case StepResult::kSwi:
      return ReferenceEnd::kSwi;
    case StepResult::kStop:
      return ReferenceEnd::kStop;
    case StepResult::kWait:
      return ReferenceEnd::kWait;
    case StepResult::kIllegal:
      return ReferenceEnd::kIllegal;
  }
  return ReferenceEnd::kIllegal;
}

std::string hex(unsigned value, int digits) {
  std::ostringstream text;
  text << '$' << std::hex << std::uppercase;
  text.width(digits);
  text.fill('0');
  text << value;
  return text.str();
}

std::string describe(const testing::ReferenceState& s) {
  return "PC=" + hex(s.pc, 4) + " A=" + hex(s.a, 2) + " X=" + hex(s.x, 2) + " SP=" + hex(s.sp, 2) +
         " CC=" + hex(s.cc, 2) + " cycles=" + std::to_string(s.cycles);
}

testing::ReferenceState state_of(const Cpu05& cpu) {
  const Registers& r = cpu.registers();
  return {r.pc, r.a, r.x, r.sp, r.cc, cpu.cycles()};
}

bool same(const testing::ReferenceState& a, const testing::ReferenceState& b) {
  return a.pc == b.pc && a.a == b.a && a.x == b.x && a.sp == b.sp && a.cc == b.cc &&
         a.cycles == b.cycles;
}

struct Coverage {
  std::array<int, 256> executed{};  // instructions run, by opcode (illegal: reached)
  std::array<int, 256> branched{};  // of the branches, those that went to their target
};

// One seed: random memory, then programs one after another in it, each written at a
// random place and started from random registers; memory carries over from one to the
// next, and is compared whole at the end.
class Session {
 public:
  Session(uint64_t seed, Bus& bus) : random_{seed}, bus_(bus) {
    for (unsigned address = 0; address < Bus::kSize; ++address) {
      store(static_cast<uint16_t>(address), random_.byte());
    }
  }

  // Runs one program in both until an instruction stops it or its length is done; empty
  // when they agreed throughout, else what differed.
  std::string run_program(Coverage& coverage) {
    const auto start = static_cast<uint16_t>(random_.next());
    uint16_t at = start;
    for (int i = 0; i < kInstructionsPerProgram; ++i) {
      const DatasheetRow& row = kDatasheetRows[random_.next() % std::size(kDatasheetRows)];
      store(at, row.opcode);
      at = static_cast<uint16_t>(at + row.bytes);  // the operand bytes stay random
    }
    Cpu05 cpu(bus_);
    cpu.set_registers({start, random_.byte(), random_.byte(), random_.byte(), random_.byte()});
    reference_.state = state_of(cpu);  // SP and CC as the core keeps them: $C0-$FF, 111xxxxx
    for (int step = 0; step < 4 * kInstructionsPerProgram; ++step) {
      const testing::ReferenceState before = reference_.state;
      const uint8_t opcode = reference_.memory[before.pc];
      const ReferenceEnd expected = reference_.step();
      const ReferenceEnd got = end_of(cpu.step());
      count(coverage, opcode, before.pc);
      if (std::string fault = compare(cpu, got, expected); !fault.empty()) {
        return fault + " after " + instruction_at(before.pc) + " from " + describe(before) +
               "\n  core:      " + describe(state_of(cpu)) +
               "\n  reference: " + describe(reference_.state);
      }
      if (expected != ReferenceEnd::kNext) break;
    }
    return "";
  }

  // Empty when the whole of memory agrees.
  std::string compare_memory() const {
    for (unsigned address = 0; address < Bus::kSize; ++address) {
      if (bus_.peek(static_cast<uint16_t>(address)) != reference_.memory[address]) {
        return "memory differs at " + hex(address, 4);
      }
    }
    return "";
  }

 private:
  void store(uint16_t address, uint8_t value) {
    reference_.memory[address] = value;
    bus_.write(address, value);
  }

  void count(Coverage& coverage, uint8_t opcode, uint16_t pc) const {
    ++coverage.executed[opcode];
    const DatasheetRow* row = reference_.row(opcode);
    if (row != nullptr && reference_.state.pc != static_cast<uint16_t>(pc + row->bytes)) {
      ++coverage.branched[opcode];
    }
  }

  std::string compare(const Cpu05& cpu, ReferenceEnd got, ReferenceEnd expected) const {
    if (got != expected) return "the step ended differently";
    if (!same(state_of(cpu), reference_.state)) return "registers or cycles differ";
    for (uint16_t address : reference_.written) {
      if (bus_.peek(address) != reference_.memory[address]) {
        return "the byte at " + hex(address, 4) + " is " + hex(bus_.peek(address), 2) +
               ", the reference wrote " + hex(reference_.memory[address], 2);
      }
    }
    return "";
  }

  std::string instruction_at(uint16_t pc) const {
    const DatasheetRow* row = reference_.row(reference_.memory[pc]);
    std::string text = row ? std::string(row->mnemonic) + " " + std::string(row->mode) : "illegal";
    for (int i = 0; i < (row ? row->bytes : 1); ++i) {
      text += " " + hex(reference_.memory[static_cast<uint16_t>(pc + i)], 2);
    }
    return text;
  }

  Random random_;
  Bus& bus_;
  ReferenceCpu05 reference_;
};

TEST(Cpu05Differential, RandomProgramsAgreeWithTheReference) {
  const uint64_t seed = base_seed();
  auto bus = std::make_unique<Bus>();
  auto coverage = std::make_unique<Coverage>();
  for (int s = 0; s < kSessions; ++s) {
    const uint64_t session_seed = seed + static_cast<uint64_t>(s);
    const std::string repeat =
        " (EVM_DIFFERENTIAL_SEED=" + std::to_string(session_seed) + " runs it first)";
    auto session = std::make_unique<Session>(session_seed, *bus);
    for (int p = 0; p < kProgramsPerSession; ++p) {
      const std::string fault = session->run_program(*coverage);
      ASSERT_EQ(fault, "") << "program " << p << " of seed " << session_seed << repeat;
    }
    ASSERT_EQ(session->compare_memory(), "") << "seed " << session_seed << repeat;
  }
  int total = 0;
  for (int count : coverage->executed) total += count;
  std::printf("%d instructions in %d programs agreed\n", total, kSessions * kProgramsPerSession);
  // The programs reached every opcode, and took every conditional branch both ways.
  for (const DatasheetRow& row : kDatasheetRows) {
    EXPECT_GE(coverage->executed[row.opcode], 20) << row.mnemonic << " " << row.mode;
    const bool conditional = (row.mode == "REL" || row.mode == "BTB") && row.mnemonic != "BRA" &&
                             row.mnemonic != "BRN" && row.mnemonic != "BSR" &&
                             row.mnemonic != "BIL" && row.mnemonic != "BIH";
    if (conditional) {
      EXPECT_GT(coverage->branched[row.opcode], 0) << row.mnemonic << " never taken";
      EXPECT_LT(coverage->branched[row.opcode], coverage->executed[row.opcode])
          << row.mnemonic << " always taken";
    }
  }
}

}  // namespace
}  // namespace evm
