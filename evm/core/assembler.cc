#include "core/assembler.h"

#include <string>
#include <vector>

#include "core/hex_text.h"
#include "core/opcode_table.h"

namespace evm {

namespace {

struct Number {
  uint16_t value = 0;
  bool wide = false;  // written with more than two digits, or too big for one byte
};

std::optional<Number> parse_number(std::string_view text, uint16_t address) {
  if (text == "*") return Number{address, true};
  uint16_t value = 0;
  int digits = 0;
  if (!parse_hex_number(text, &value, &digits)) return std::nullopt;
  return Number{value, digits > 2 || value > 0xFF};
}

// Other names the Motorola assemblers accept for the same instructions.
std::string_view canonical(std::string_view mnemonic) {
  if (mnemonic == "LSL") return "ASL";
  if (mnemonic == "LSLA") return "ASLA";
  if (mnemonic == "LSLX") return "ASLX";
  if (mnemonic == "BHS") return "BCC";
  if (mnemonic == "BLO") return "BCS";
  return mnemonic;
}

// The opcode with this mnemonic and mode (and bit number, for the bit instructions), or -1.
int find_opcode(std::string_view mnemonic, Mode mode, int bit = -1) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    const OpcodeRow& row = kOpcodeTable[static_cast<size_t>(opcode)];
    if (row.op == Op::kIllegal || row.mnemonic != mnemonic || row.mode != mode) continue;
    if (bit >= 0 && row.bit != bit) continue;
    return opcode;
  }
  return -1;
}

Encoding encode(int opcode, std::initializer_list<uint8_t> operand) {
  Encoding encoding;
  encoding.bytes[0] = static_cast<uint8_t>(opcode);
  encoding.length = 1;
  for (uint8_t byte : operand) encoding.bytes[encoding.length++] = byte;
  return encoding;
}

// Offset from next to target, when a signed byte reaches it (the address space wraps).
std::optional<uint8_t> branch_offset(uint16_t target, uint16_t next) {
  const auto distance = static_cast<int16_t>(static_cast<uint16_t>(target - next));
  if (distance < -128 || distance > 127) return std::nullopt;
  return static_cast<uint8_t>(distance);
}

std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// BSET n,dd / BCLR n,dd / BRSET n,dd,target / BRCLR n,dd,target.
std::optional<Encoding> assemble_bit(std::string_view mnemonic, Mode mode, std::string_view operand,
                                     uint16_t address) {
  const std::vector<std::string_view> parts = split_commas(operand);
  if (parts.size() != (mode == Mode::kBtb ? 3u : 2u)) return std::nullopt;
  uint16_t bit = 0;
  const auto location = parse_number(parts[1], address);
  if (parts[0].size() != 1 || !parse_hex_number(parts[0], &bit) || bit > 7 || !location ||
      location->value > 0xFF) {
    return std::nullopt;
  }
  const int opcode = find_opcode(mnemonic, mode, bit);
  const auto direct = static_cast<uint8_t>(location->value);
  if (mode == Mode::kBsc) return encode(opcode, {direct});
  const auto target = parse_number(parts[2], address);
  if (!target) return std::nullopt;
  const auto offset = branch_offset(target->value, static_cast<uint16_t>(address + 3));
  if (!offset) return std::nullopt;
  return encode(opcode, {direct, *offset});
}

// A memory operand: the short mode (DIR, IX1) or the long one (EXT, IX2), as written.
std::optional<Encoding> assemble_memory(std::string_view mnemonic, Mode short_mode, Mode long_mode,
                                        Number number) {
  const auto high = static_cast<uint8_t>(number.value >> 8);
  const auto low = static_cast<uint8_t>(number.value);
  const int long_opcode = find_opcode(mnemonic, long_mode);
  const int short_opcode = number.value <= 0xFF ? find_opcode(mnemonic, short_mode) : -1;
  if (long_opcode >= 0 && (number.wide || short_opcode < 0)) {
    return encode(long_opcode, {high, low});
  }
  if (short_opcode >= 0) return encode(short_opcode, {low});
  return std::nullopt;
}

std::optional<Encoding> assemble_operand(std::string_view mnemonic, std::string_view operand,
                                         uint16_t address) {
  if (operand.empty()) {
    for (Mode mode : {Mode::kInh, Mode::kInhA, Mode::kInhX}) {
      const int opcode = find_opcode(mnemonic, mode);
      if (opcode >= 0) return encode(opcode, {});
    }
    return std::nullopt;
  }
  for (Mode mode : {Mode::kBsc, Mode::kBtb}) {
    if (find_opcode(mnemonic, mode) >= 0) return assemble_bit(mnemonic, mode, operand, address);
  }
  const int relative = find_opcode(mnemonic, Mode::kRel);
  if (relative >= 0) {
    const auto target = parse_number(operand, address);
    if (!target) return std::nullopt;
    const auto offset = branch_offset(target->value, static_cast<uint16_t>(address + 2));
    if (!offset) return std::nullopt;
    return encode(relative, {*offset});
  }
  if (operand.front() == '#') {
    const int opcode = find_opcode(mnemonic, Mode::kImm);
    const auto number = parse_number(operand.substr(1), address);
    if (opcode < 0 || !number || number->value > 0xFF) return std::nullopt;
    return encode(opcode, {static_cast<uint8_t>(number->value)});
  }
  if (operand.size() >= 2 && operand.substr(operand.size() - 2) == ",X") {
    const std::string_view offset = operand.substr(0, operand.size() - 2);
    if (offset.empty()) {
      const int opcode = find_opcode(mnemonic, Mode::kIx);
      if (opcode < 0) return std::nullopt;
      return encode(opcode, {});
    }
    const auto number = parse_number(offset, address);
    if (!number) return std::nullopt;
    return assemble_memory(mnemonic, Mode::kIx1, Mode::kIx2, *number);
  }
  const auto number = parse_number(operand, address);
  if (!number) return std::nullopt;
  return assemble_memory(mnemonic, Mode::kDir, Mode::kExt, *number);
}

}  // namespace

std::optional<Encoding> assemble(std::string_view text, uint16_t address) {
  std::string upper;
  for (char c : text.substr(0, text.find(';'))) {
    upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const size_t begin = upper.find_first_not_of(' ');
  if (begin == std::string::npos) return std::nullopt;
  const size_t end = upper.find(' ', begin);
  const std::string_view mnemonic = canonical(
      std::string_view(upper).substr(begin, end == std::string::npos ? end : end - begin));
  std::string operand;
  if (end != std::string::npos) {
    for (char c : upper.substr(end)) {
      if (c != ' ') operand += c;
    }
  }
  if (mnemonic == "FCB") {
    const auto number = parse_number(operand, address);
    if (!number || number->value > 0xFF) return std::nullopt;
    Encoding encoding;
    encoding.bytes[0] = static_cast<uint8_t>(number->value);
    encoding.length = 1;
    return encoding;
  }
  return assemble_operand(mnemonic, operand, address);
}

}  // namespace evm
