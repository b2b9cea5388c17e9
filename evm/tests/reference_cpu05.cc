#include "reference_cpu05.h"

#include <string>

namespace evm::testing {

namespace {

// Condition code bit numbers: 1 1 1 H I N Z C.
constexpr int kH = 4, kI = 3, kN = 2, kZ = 1, kC = 0;
constexpr uint16_t kSwiVectorHigh = 0x1FFC;

bool bit(unsigned value, int n) { return (value >> n) & 1; }

// The operation a mnemonic names, without its register or bit suffix and second name:
// "NEGA" -> "NEG", "ASLX/LSLX" -> "ASL", "BRSET3" -> "BRSET".
std::string operation_of(const DatasheetRow& row) {
  std::string name(row.mnemonic.substr(0, row.mnemonic.find('/')));
  if (row.mode == "INHA" || row.mode == "INHX" || row.mode == "BSC" || row.mode == "BTB") {
    name.pop_back();
  }
  return name;
}

}  // namespace

ReferenceCpu05::ReferenceCpu05() {
  for (const DatasheetRow& entry : kDatasheetRows) rows_[entry.opcode] = &entry;
}

uint8_t ReferenceCpu05::next_byte() { return memory[state.pc++]; }

void ReferenceCpu05::store(uint16_t address, uint8_t value) {
  memory[address] = value;
  written.push_back(address);
}

// Push: write at SP, then SP - 1 in its six variable bits; pull: SP + 1, then read.
void ReferenceCpu05::push(uint8_t value) {
  store(state.sp, value);
  state.sp = static_cast<uint8_t>(0xC0 | ((state.sp - 1) & 0x3F));
}

uint8_t ReferenceCpu05::pull() {
  state.sp = static_cast<uint8_t>(0xC0 | ((state.sp + 1) & 0x3F));
  return memory[state.sp];
}

// DIR $00dd; EXT $hhll; IX X; IX1 X + ff without wrapping to 8 bits; IX2 X + $eeff in 16
// bits.
uint16_t ReferenceCpu05::effective_address(std::string_view mode) {
  if (mode == "DIR") return next_byte();
  if (mode == "IX") return state.x;
  if (mode == "IX1") return static_cast<uint16_t>(state.x + next_byte());
  const unsigned high = next_byte();
  const unsigned word = high * 256 + next_byte();
  return static_cast<uint16_t>(mode == "EXT" ? word : word + state.x);  // EXT, IX2
}

void ReferenceCpu05::apply(std::string_view column, const Flags& result) {
  const int bits[5] = {kH, kI, kN, kZ, kC};
  const bool values[5] = {result.h, false, result.n, result.z, result.c};
  for (int i = 0; i < 5; ++i) {
    const char effect = column[static_cast<size_t>(i)];
    if (effect == '-') continue;
    const bool on = effect == '1' || (effect == '*' && values[i]);
    state.cc = static_cast<uint8_t>(on ? state.cc | (1u << bits[i]) : state.cc & ~(1u << bits[i]));
  }
  state.cc |= 0xE0;
}

ReferenceEnd ReferenceCpu05::step() {
  written.clear();
  const uint16_t at = state.pc;
  const DatasheetRow* entry = rows_[memory[at]];
  if (entry == nullptr) return ReferenceEnd::kIllegal;
  state.pc++;
  state.cycles += entry->cycles;
  return execute(*entry, at);
}

ReferenceEnd ReferenceCpu05::execute(const DatasheetRow& row, uint16_t at) {
  const std::string op = operation_of(row);
  const std::string_view mode = row.mode;
  Flags f;
  const auto nz = [&f](unsigned r) {
    f.n = bit(r, 7);
    f.z = (r & 0xFF) == 0;
  };

  // Bit test and branch, bit set and clear.
  if (mode == "BTB" || mode == "BSC") {
    const int n = row.mnemonic.back() - '0';
    const uint8_t address = next_byte();
    const uint8_t m = load(address);
    if (mode == "BSC") {
      store(address, static_cast<uint8_t>(op == "BSET" ? m | (1u << n) : m & ~(1u << n)));
      return ReferenceEnd::kNext;
    }
    f.c = bit(m, n);
    const auto offset = static_cast<int8_t>(next_byte());
    if (f.c == (op == "BRSET")) state.pc = static_cast<uint16_t>(at + 3 + offset);
    apply(row.flags, f);
    return ReferenceEnd::kNext;
  }

  // Branches: taken when the condition of the data sheet's list holds.
  // The offset counts from the next instruction.
  if (mode == "REL") {
    const auto offset = static_cast<int8_t>(next_byte());
    const auto target = static_cast<uint16_t>(state.pc + offset);
    const bool c = flag(kC), z = flag(kZ), n = flag(kN), h = flag(kH), i = flag(kI);
    const bool irq_pin_high = true;  // the board has nothing on IRQ
    bool taken = false;
    if (op == "BRA") taken = true;
    if (op == "BHI") taken = !(c || z);
    if (op == "BLS") taken = c || z;
    if (op == "BCC") taken = !c;
    if (op == "BCS") taken = c;
    if (op == "BNE") taken = !z;
    if (op == "BEQ") taken = z;
    if (op == "BHCC") taken = !h;
    if (op == "BHCS") taken = h;
    if (op == "BPL") taken = !n;
    if (op == "BMI") taken = n;
    if (op == "BMC") taken = !i;
    if (op == "BMS") taken = i;
    if (op == "BIL") taken = !irq_pin_high;
    if (op == "BIH") taken = irq_pin_high;
    if (op == "BSR") {
      push(static_cast<uint8_t>(state.pc));
      push(static_cast<uint8_t>(state.pc >> 8));
      taken = true;
    }
    if (taken) state.pc = target;
    return ReferenceEnd::kNext;
  }

  // Read-modify-write on A, X or memory.
  static const std::string kModify[] = {"NEG", "COM", "LSR", "ROR", "ASR", "ASL",
                                        "ROL", "DEC", "INC", "TST", "CLR"};
  for (const std::string& name : kModify) {
    if (op != name) continue;
    uint16_t address = 0;
    const bool on_memory = mode != "INHA" && mode != "INHX";
    if (on_memory) address = effective_address(mode);
    const unsigned m = mode == "INHA" ? state.a : mode == "INHX" ? state.x : load(address);
    const unsigned cin = flag(kC) ? 1 : 0;
    unsigned r = m;  // TST
    if (op == "NEG") r = (0x100 - m) & 0xFF;
    if (op == "COM") r = ~m & 0xFF;
    if (op == "LSR") r = m >> 1;
    if (op == "ROR") r = (m >> 1) | (cin << 7);
    if (op == "ASR") r = (m >> 1) | (m & 0x80);
    if (op == "ASL") r = (m << 1) & 0xFF;
    if (op == "ROL") r = ((m << 1) | cin) & 0xFF;
    if (op == "DEC") r = (m + 0xFF) & 0xFF;
    if (op == "INC") r = (m + 1) & 0xFF;
    if (op == "CLR") r = 0;
    // C: NEG sets it unless the result is $00, COM always; shifts and rotates take the bit
    // that falls out. DEC, INC, TST and CLR leave it: their column says so.
    if (op == "NEG") {
      f.c = r != 0;
    } else if (op == "COM") {
      f.c = true;
    } else {
      f.c = op == "ASL" || op == "ROL" ? bit(m, 7) : bit(m, 0);
    }
    nz(r);
    apply(row.flags, f);
    if (op == "TST") return ReferenceEnd::kNext;
    if (mode == "INHA") state.a = static_cast<uint8_t>(r);
    if (mode == "INHX") state.x = static_cast<uint8_t>(r);
    if (on_memory) store(address, static_cast<uint8_t>(r));
    return ReferenceEnd::kNext;
  }

  // Inherent control instructions.
  if (mode == "INH") {
    ReferenceEnd end = ReferenceEnd::kNext;
    if (op == "RTI") {
      state.cc = pull() | 0xE0;
      state.a = pull();
      state.x = pull();
      const unsigned high = pull();
      state.pc = static_cast<uint16_t>(high * 256 + pull());
      return end;
    }
    if (op == "RTS") {
      const unsigned high = pull();
      state.pc = static_cast<uint16_t>(high * 256 + pull());
    }
    if (op == "SWI") {
      push(static_cast<uint8_t>(state.pc));
      push(static_cast<uint8_t>(state.pc >> 8));
      push(state.x);
      push(state.a);
      push(state.cc);
      state.pc = static_cast<uint16_t>(load(kSwiVectorHigh) * 256 + load(kSwiVectorHigh + 1));
      end = ReferenceEnd::kSwi;
    }
    if (op == "MUL") {
      const unsigned product = unsigned{state.x} * state.a;
      state.x = static_cast<uint8_t>(product >> 8);
      state.a = static_cast<uint8_t>(product);
    }
    if (op == "TAX") state.x = state.a;
    if (op == "TXA") state.a = state.x;
    if (op == "RSP") state.sp = 0xFF;
    if (op == "STOP") end = ReferenceEnd::kStop;
    if (op == "WAIT") end = ReferenceEnd::kWait;
    // CLC SEC CLI SEI STOP WAIT SWI MUL: the flag column alone (SWI's I after stacking).
    apply(row.flags, f);
    return end;
  }

  // Register and memory: the operand is the immediate byte or the byte at the address.
  uint16_t address = 0;
  unsigned m = 0;
  if (mode == "IMM") {
    m = next_byte();
  } else {
    address = effective_address(mode);
    m = load(address);
  }
  const unsigned a = state.a;
  const bool cin = flag(kC);
  if (op == "ADD" || op == "ADC") {
    const unsigned r = (a + m + (op == "ADC" && cin ? 1 : 0)) & 0xFF;
    // H = A3.M3 + M3./R3 + /R3.A3; C = A7.M7 + M7./R7 + /R7.A7.
    f.h = (bit(a, 3) && bit(m, 3)) || (bit(m, 3) && !bit(r, 3)) || (!bit(r, 3) && bit(a, 3));
    f.c = (bit(a, 7) && bit(m, 7)) || (bit(m, 7) && !bit(r, 7)) || (!bit(r, 7) && bit(a, 7));
    nz(r);
    state.a = static_cast<uint8_t>(r);
  } else if (op == "SUB" || op == "SBC" || op == "CMP" || op == "CPX") {
    const unsigned left = op == "CPX" ? state.x : a;
    const unsigned r = (left - m - (op == "SBC" && cin ? 1 : 0)) & 0xFF;
    // C = /A7.M7 + M7.R7 + R7./A7 (X in place of A for CPX).
    f.c = (!bit(left, 7) && bit(m, 7)) || (bit(m, 7) && bit(r, 7)) || (bit(r, 7) && !bit(left, 7));
    nz(r);
    if (op == "SUB" || op == "SBC") state.a = static_cast<uint8_t>(r);
  } else if (op == "AND" || op == "BIT") {
    nz(a & m);
    if (op == "AND") state.a = static_cast<uint8_t>(a & m);
  } else if (op == "ORA") {
    nz(a | m);
    state.a = static_cast<uint8_t>(a | m);
  } else if (op == "EOR") {
    nz(a ^ m);
    state.a = static_cast<uint8_t>(a ^ m);
  } else if (op == "LDA") {
    nz(m);
    state.a = static_cast<uint8_t>(m);
  } else if (op == "LDX") {
    nz(m);
    state.x = static_cast<uint8_t>(m);
  } else if (op == "STA" || op == "STX") {
    const uint8_t value = op == "STA" ? state.a : state.x;
    nz(value);
    store(address, value);
  } else if (op == "JMP") {
    state.pc = address;
  } else if (op == "JSR") {
    push(static_cast<uint8_t>(state.pc));
    push(static_cast<uint8_t>(state.pc >> 8));
    state.pc = address;
  }
  apply(row.flags, f);
  return ReferenceEnd::kNext;
}

}  // namespace evm::testing
