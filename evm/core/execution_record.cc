/*
 * Keeps the slower side of the profile: the constructor boils the opcode table down to a kind per
 * opcode, which the inline counted and flowed look up as the core runs. Calls and interrupt
 * entries share one stack of frames, pushed by flowed and interrupt_taken and popped here on RTI
 * or RSP. The add_ methods merge saved totals and leave that stack alone.
 */
#include "core/execution_record.h"

#include <algorithm>

#include "core/opcode_table.h"

namespace evm {

// One entry for each 16-bit address, so a uint16_t indexes these tables without a range check.
ExecutionRecord::ExecutionRecord()
    : counts_(0x10000), outcomes_(0x10000), routines_(0x10000), open_(0x10000) {
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const OpcodeRow& row = kOpcodeTable[opcode];
    Kind kind = Kind::kPlain;
    // BRA and BRN have a fixed outcome, so they stay plain and get no taken or not-taken counts.
    if ((row.mode == Mode::kRel && row.op != Op::kBra && row.op != Op::kBrn &&
         row.op != Op::kBsr) ||
        row.mode == Mode::kBtb)
      kind = Kind::kBranch;
    if (row.op == Op::kBsr || row.op == Op::kJsr) kind = Kind::kCall;
    if (row.op == Op::kRts) kind = Kind::kReturn;
    if (row.op == Op::kRti) kind = Kind::kReturnFromInterrupt;
    if (row.op == Op::kRsp) kind = Kind::kStackReset;
    opcodes_[opcode] = {row.cycles, kind, row.bytes};
  }
}

void ExecutionRecord::returned_or_reset(Opcode code, uint64_t now) {
  switch (code.kind) {
    // A call, and an RTS that ends one, are taken in flowed; an RTS without a call of its
    // own (the stack was set up by hand) ends nothing.
    case Kind::kCall:
    case Kind::kReturn:
      break;
    case Kind::kReturnFromInterrupt:
      returned_from_interrupt(now);
      break;
    case Kind::kStackReset:
      drop_frames(0);
      break;
    case Kind::kPlain:
    case Kind::kBranch:
      break;
  }
}

void ExecutionRecord::drop_frames(size_t depth) {
  for (; depth_ > depth; --depth_) {
    const Frame& frame = frames_[depth_ - 1];
    // A dropped call adds no cycles, but its open count must fall, or later calls of that routine
    // would never count as outermost. Interrupt frames hold a vector index here, not an address.
    if (!frame.interrupt) --open_[frame.routine];
  }
}

// An RTI ends the interrupt on top and every call left open inside it.
void ExecutionRecord::returned_from_interrupt(uint64_t now) {
  size_t at = depth_;
  while (at > 0 && !frames_[at - 1].interrupt) --at;
  // With no interrupt frame open, the RTI changes nothing, and open calls stay open.
  if (at == 0) return;
  const Frame frame = frames_[at - 1];
  drop_frames(at - 1);
  const uint64_t spent = now - frame.since;
  Vector& vector = vectors_[frame.routine];
  vector.cycles += spent;
  vector.longest = std::max(vector.longest, spent);
  bool outermost = true;
  for (size_t below = 0; below < depth_; ++below)
    outermost = outermost && !frames_[below].interrupt;
  // A nested interrupt already lies within the outer one's span; adding both would subtract its
  // cycles twice from the interrupted routine's time.
  if (outermost) interrupt_cycles_ += spent;
}

ExecutionRecord::Instruction ExecutionRecord::instruction(uint16_t address) const {
  return {counts_[address].count, counts_[address].cycles, outcomes_[address].taken,
          outcomes_[address].not_taken};
}

void ExecutionRecord::add_instruction(uint16_t address, const Instruction& more) {
  counts_[address].count += more.count;
  counts_[address].cycles += more.cycles;
  outcomes_[address].taken += more.taken;
  outcomes_[address].not_taken += more.not_taken;
}

void ExecutionRecord::add_routine(uint16_t address, const Routine& more) {
  routines_[address].calls += more.calls;
  routines_[address].cycles += more.cycles;
}

void ExecutionRecord::add_vector(size_t index, const Vector& more) {
  Vector& vector = vectors_[index];
  // A vector without entries has no meaningful routine, so the known one is kept.
  if (more.entries > 0) vector.routine = more.routine;
  vector.entries += more.entries;
  vector.entry_cycles += more.entry_cycles;
  vector.cycles += more.cycles;
  vector.longest = std::max(vector.longest, more.longest);
}

void ExecutionRecord::interrupt_taken(uint16_t vector, uint16_t routine, uint64_t began,
                                      uint64_t now) {
  if (vector < kFirstVector || vector >= kFirstVector + 2 * kVectors) return;
  // Two bytes per vector: $1FFA gives (0x1FFA - 0x1FF0) / 2 = 5.
  const size_t index = (vector - kFirstVector) / 2;
  Vector& entry = vectors_[index];
  entry.routine = routine;
  ++entry.entries;
  entry.entry_cycles += now - began;
  if (depth_ < kMostFrames)
    frames_[depth_++] = {static_cast<uint16_t>(index), true, began, interrupt_cycles_};
}

}  // namespace evm
