// The C8's SCI: BAUD ($0D), SCCR1 ($0E), SCCR2 ($0F), SCSR ($10) and SCDR ($11), the
// transmitter on PD1 (TDO) and the receiver on PD0 (RDI), each frame bit by bit at the
// board time its baud rate gives: fOP / (16 x NP x NR), so 16 x NP x NR bus cycles a bit;
// a start bit, 8 data bits (9 with M) from the LSB, a stop bit.
//
// The far end of the line is an SciLine: the receiver takes its bytes one frame at a time,
// the next as soon as a frame ends; a byte that completes while RDRF is still set is lost
// (OR), as on the part. The transmitter hands each byte over as its stop bit ends. A byte
// from the far end is always a good frame: NF and FE are never set. While SBK is set the
// transmitter sends break frames (every bit 0) after the frame under way; after the last
// it sends one bit of 1 before anything else.
#pragma once

#include <cstdint>
#include <optional>

namespace evm {

// The far end of the SCI's line.
class SciLine {
 public:
  virtual ~SciLine() = default;
  // The next byte the far end has sent, taken off the line; none when nothing waits.
  virtual std::optional<uint8_t> take_byte() = 0;
  // A byte the part has sent, whole.
  virtual void put_byte(uint8_t byte) = 0;
};

class Sci {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;
  static constexpr uint8_t kBaud = 0x0D, kSccr1 = 0x0E, kSccr2 = 0x0F, kScsr = 0x10, kScdr = 0x11;
  static constexpr uint8_t kTie = 0x80, kTcie = 0x40, kRie = 0x20, kIlie = 0x10, kTe = 0x08,
                           kRe = 0x04, kRwu = 0x02, kSbk = 0x01;
  static constexpr uint8_t kTdre = 0x80, kTc = 0x40, kRdrf = 0x20, kIdle = 0x10, kOr = 0x08,
                           kNf = 0x04, kFe = 0x02;
  static constexpr uint8_t kR8 = 0x80, kT8 = 0x40, kM = 0x10, kWake = 0x08;

  // Bus cycles a bit at the rate BAUD sets.
  static uint64_t bit_cycles(uint8_t baud);

  void connect(SciLine* line) { line_ = line; }

  // A CPU access at now ($0D-$11), with the flag-clearing sequences: an SCSR read arms the
  // flags set then; the SCDR read clears the receiver's armed ones, the SCDR write the
  // transmitter's (TDRE, TC).
  uint8_t read(uint8_t address, uint64_t now);
  void write(uint8_t address, uint8_t value, uint64_t now);
  uint8_t peek(uint8_t address) const;

  // The next bit boundary of a frame, or the time the line counts as idle.
  uint64_t next_event() const;
  // Runs the event at next_event().
  void run_event();
  // The far end may have a byte: a receiver not within a frame starts one at now.
  void line_ready(uint64_t now);

  // STOP stops the SCI's clock: the character being sent is lost, and the receiver takes
  // nothing (the line's frames pass by) until resume starts the clock again at now.
  void stop();
  void resume(uint64_t now);

  // The part resets: SCCR2 $00, SCSR $C0, the SCP bits of BAUD cleared, a frame under way
  // lost; SCR, SCCR1 and the data registers keep their values.
  void reset();

  bool requests_interrupt() const;
  // The levels of TDO and RDI, and whether the transmitter drives PD1.
  bool tdo() const { return tx_level_; }
  bool drives_tdo() const { return tx_drives_; }
  bool rdi() const { return rx_level_; }

 private:
  struct Shifter {
    bool busy = false;
    uint16_t bits = 0;       // the frame, first bit in bit 0
    unsigned length = 0;     // bits in the frame
    unsigned sent = 0;       // bits whose time has begun
    uint64_t next = kNever;  // when the next bit begins, or the frame ends
    uint64_t bit = 0;        // bus cycles a bit
    uint8_t data = 0;
    bool ninth = false;
    bool preamble = false;  // an idle, break or mark frame: no character
    bool brk = false;       // a break frame
  };

  unsigned frame_bits() const { return (control1_ & kM) ? 11 : 10; }
  static void begin(Shifter& shifter, uint16_t bits, unsigned length, uint64_t bit, uint64_t now);
  void start_transmit(uint64_t now);
  // The next frame after one has ended at now (or the shifter was free): a break while SBK
  // is set, one bit of 1 after a break, or SCDR's byte; false for none.
  bool transmit_next(uint64_t now, bool after_break);
  void transmit_step();
  void receive_step();
  void frame_received();
  void start_receive(uint64_t now);

  SciLine* line_ = nullptr;
  uint8_t baud_ = 0;
  uint8_t control1_ = 0;  // T8, M, WAKE (R8 apart)
  uint8_t control2_ = 0;
  uint8_t status_ = kTdre | kTc;
  uint8_t armed_ = 0;
  bool r8_ = false;
  uint8_t receive_data_ = 0;
  uint8_t transmit_data_ = 0;
  bool transmit_full_ = false;
  Shifter tx_;
  Shifter rx_;
  bool tx_level_ = true;
  bool tx_drives_ = false;
  bool rx_level_ = true;
  uint64_t idle_at_ = kNever;  // the line will have been idle a frame's time
  bool idle_may_set_ = false;  // a character came since IDLE was last set
  bool stopped_ = false;       // STOP holds the clock
};

}  // namespace evm
