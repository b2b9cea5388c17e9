// What the user's program did, as the core executed it: for every address how many
// times the instruction there ran and the cycles it took, for every conditional branch
// how often it was taken and not taken, for every routine that a BSR or JSR called how
// often and the cycles from the call to its RTS, and for every interrupt vector how often
// it was taken, the cycles of its entries and from each entry to its RTI (the longest
// too). The core feeds it when one is attached (Cpu05::record_into); the monitor's own
// work never runs on the core, so none of it is counted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace evm {

class ExecutionRecord {
 public:
  struct Instruction {
    uint64_t count = 0;
    uint64_t cycles = 0;
    uint64_t taken = 0;      // a conditional branch's times taken
    uint64_t not_taken = 0;  // and not taken
  };
  struct Routine {
    uint64_t calls = 0;
    uint64_t cycles = 0;  // from the call (after BSR or JSR) to the end of its RTS
  };
  struct Vector {
    uint16_t routine = 0;  // where the last entry went
    uint64_t entries = 0;
    uint64_t entry_cycles = 0;  // the entries' own cycles
    uint64_t cycles = 0;        // from each entry's start to the end of its RTI
    uint64_t longest = 0;       // the longest of those
  };
  // The vectors kept: $1FF0-$1FFF, in pairs.
  static constexpr uint16_t kFirstVector = 0x1FF0;
  static constexpr size_t kVectors = 8;

  ExecutionRecord();

  // The instruction with opcode at address `at` is about to run: counted, with its cycles.
  // True when it changes the flow, so that flowed must be told where it went. Both are
  // kept inline: they run for every instruction of a recorded run.
  bool counted(uint16_t at, uint8_t opcode) {
    const Opcode code = opcodes_[opcode];
    Counts& counts = counts_[at];
    ++counts.count;
    counts.cycles += code.cycles;
    return code.kind != Kind::kPlain;
  }
  // The instruction that counted said changes the flow has run: the PC is now next_pc,
  // the core's cycle count now.
  void flowed(uint16_t at, uint8_t opcode, uint16_t next_pc, uint64_t now) {
    const Opcode code = opcodes_[opcode];
    if (code.kind == Kind::kBranch) {
      Outcomes& outcomes = outcomes_[at];
      if (next_pc == static_cast<uint16_t>(at + code.bytes))
        ++outcomes.not_taken;
      else
        ++outcomes.taken;
      return;
    }
    if (code.kind == Kind::kCall) {
      ++routines_[next_pc].calls;
      if (depth_ < kMostFrames) [[likely]] {
        frames_[depth_++] = {next_pc, false, now, interrupt_cycles_};
        ++open_[next_pc];
      }
      return;
    }
    if (code.kind == Kind::kReturn && depth_ > 0 && !frames_[depth_ - 1].interrupt) [[likely]] {
      const Frame& frame = frames_[--depth_];
      // A routine that called itself is timed by its outermost call alone.
      if (--open_[frame.routine] == 0)
        routines_[frame.routine].cycles +=
            now - frame.since - (interrupt_cycles_ - frame.interrupts_before);
      return;
    }
    returned_or_reset(code, now);
  }
  // An interrupt entry through vector began at cycle `began` and ended at `now`, the PC
  // on routine.
  void interrupt_taken(uint16_t vector, uint16_t routine, uint64_t began, uint64_t now);

  Instruction instruction(uint16_t address) const;
  const Routine& routine(uint16_t address) const { return routines_[address]; }
  const Vector& vector(size_t index) const { return vectors_[index]; }
  // Adds to what the record holds (a record read back from a file).
  void add_instruction(uint16_t address, const Instruction& more);
  void add_routine(uint16_t address, const Routine& more);
  void add_vector(size_t index, const Vector& more);

 private:
  enum class Kind : uint8_t { kPlain, kBranch, kCall, kReturn, kReturnFromInterrupt, kStackReset };
  struct Opcode {
    uint8_t cycles = 0;
    Kind kind = Kind::kPlain;
    uint8_t bytes = 0;
  };
  // What every instruction adds up, kept apart from what only branches need.
  struct Counts {
    uint64_t count = 0;
    uint64_t cycles = 0;
  };
  struct Outcomes {
    uint64_t taken = 0;
    uint64_t not_taken = 0;
  };
  struct Frame {
    uint16_t routine;  // the routine called, or the vector's index
    bool interrupt;
    uint64_t since;              // the cycle count when it began
    uint64_t interrupts_before;  // the cycles spent in interrupts when it began
  };
  // The frames kept at most: deeper calls are counted but not timed.
  static constexpr size_t kMostFrames = 256;

  // Returns from interrupts and stack resets.
  void returned_or_reset(Opcode code, uint64_t now);
  // Ends the frames above depth.
  void drop_frames(size_t depth);
  void returned_from_interrupt(uint64_t now);

  std::array<Opcode, 256> opcodes_{};
  std::vector<Counts> counts_;
  std::vector<Outcomes> outcomes_;
  std::vector<Routine> routines_;
  std::array<Vector, kVectors> vectors_{};
  std::array<Frame, kMostFrames> frames_{};
  size_t depth_ = 0;            // frames in use
  std::vector<uint32_t> open_;  // per routine: its calls not yet returned
  uint64_t interrupt_cycles_ = 0;
};

}  // namespace evm
