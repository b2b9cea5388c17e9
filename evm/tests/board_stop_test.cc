// The stops a firmware developer meets beyond SWI and breakpoints, through the monitor:
// a COP or clock-monitor reset, the stimulus's reset, and each way of breaking the part's
// memory map (--map), with their exact reason lines; and the reset vector run instead
// (--reset-runs).
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/hex_text.h"
#include "monitor/monitor.h"
#include "peripherals/stimulus.h"

namespace evm {
namespace {

// A whole board for one test, driven only through the monitor's text. The members build in
// declaration order and each takes the ones above it, so bus must stay before cpu, and both before
// mcu and monitor.
struct Board {
  Bus bus;
  Cpu05 cpu{bus};
  Mcu mcu;
  Monitor monitor{bus, mcu};

  explicit Board(std::optional<MapPart> map = std::nullopt, IoOptions io = {},
                 const char* stimulus = "")
      : mcu(bus, cpu, io) {
    cpu.power_up();
    mcu.set_map(map);
    std::vector<StimulusEvent> events;
    std::string error;
    // Times are parsed against a 2 MHz bus clock. A bad script is reported with EXPECT because a
    // constructor cannot hold gtest's ASSERT macros, which return.
    EXPECT_TRUE(parse_stimulus(stimulus, 2000000, &events, &error)) << error;
    mcu.io().set_stimulus(std::move(events));
  }

  // Types line (CR added) and runs until the monitor is back at its prompt.
  std::string send(const std::string& line) {
    for (char c : line + "\r") monitor.receive(static_cast<uint8_t>(c), {});
    std::string out;
    // The out.empty() term gives a command that starts no run, such as md, the slices it needs to
    // produce its reply. The cap of 100000 slices turns a program that never stops into a failed
    // comparison instead of a hung test.
    for (int i = 0; i < 100000 && (monitor.wants_to_run() || out.empty()); ++i) {
      monitor.run_slice();
      out += std::string(monitor.pending_output());
      // The pending text is copied into out before it is consumed; in the other order the reply
      // would be lost.
      monitor.consume_output(monitor.pending_output().size());
    }
    return out;
  }
  // Stores bytes as the monitor's load does (never checked against the map).
  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) bus.write(address++, byte);
  }
};

// program only views its bytes. The arrays behind it last until the expect_stops call returns, so
// a row must not be kept longer.
struct StopRow {
  uint16_t at;
  std::initializer_list<uint8_t> program;
  const char* reply;  // after the echo of "g AAAA"
  const char* why;
};

// Each row gets a new Board, so memory, registers and SP left by one stop cannot reach the next.
// The whole reply is compared, from the echo to the prompt, so extra output fails too.
void expect_stops(std::optional<MapPart> map, std::initializer_list<StopRow> rows) {
  for (const StopRow& row : rows) {
    SCOPED_TRACE(row.why);
    Board board(map);
    board.poke(row.at, row.program);
    const std::string command = "g " + hex4(row.at);
    EXPECT_EQ(board.send(command), command + "\r\n" + row.reply + "\r\n>");
  }
}

TEST(MemoryMap, EachRegionsWriteAndFetchOnTheC8) {
  expect_stops(
      MapPart::kC8,
      {
          {0x0100,
           {0xB7, 0x80, 0xC6, 0x01, 0x20, 0x83},
           "SWI\r\nPC=0106 A=00 X=00 SP=00FF CC=EA",
           "RAM $0080 written, ROM $0120 read, code in user ROM: no stop"},
          {0x0100,
           {0xC7, 0x01, 0x20},
           "ILLEGAL ROM WRITE 0120 AT 0100\r\nPC=0103 A=00 X=00 SP=00FF CC=EA",
           "a write to user ROM $0100-$1EFF"},
          {0x0100,
           {0xB7, 0x30},
           "ILLEGAL ROM WRITE 0030 AT 0100\r\nPC=0102 A=00 X=00 SP=00FF CC=EA",
           "a write to page-zero ROM $0020-$004F"},
          {0x0100,
           {0xC7, 0x1F, 0xFE},
           "ILLEGAL ROM WRITE 1FFE AT 0100\r\nPC=0103 A=00 X=00 SP=00FF CC=EA",
           "a write to the vectors"},
          {0x0100,
           {0xC7, 0x20, 0x00},
           "ILLEGAL UNUSED WRITE 2000 AT 0100\r\nPC=0103 A=00 X=00 SP=00FF CC=EA",
           "a write above $1FFF"},
          {0x0100,
           {0xCC, 0x20, 0x00},
           "ILLEGAL FETCH 2000 AT 0100\r\nPC=2000 A=00 X=00 SP=00FF CC=E8",
           "a jump above $1FFF: stopped before the fetch, AT the jump"},
          {0x3000,
           {0x9D},
           "ILLEGAL FETCH 3000 AT 3000\r\nPC=3000 A=00 X=00 SP=00FF CC=E8",
           "a run started at an unused address"},
          {0x0080, {0x9D, 0x83}, "SWI\r\nPC=0082 A=00 X=00 SP=00FF CC=E8", "code in RAM runs"},
          {0x1F00,
           {0x9D, 0x83},
           "SWI\r\nPC=1F02 A=00 X=00 SP=00FF CC=E8",
           "the self-check ROM $1F00-$1FEF is ROM, not unused [M]"},
          {0x0100,
           {0xAD, 0xFE},
           "ILLEGAL STACK WRAP 00C0 AT 0100\r\nPC=0100 A=00 X=00 SP=00FF CC=E8",
           "BSR to itself: the 32nd push of PCH at $00C0 wraps SP to $FF"},
          {0x0100,
           {0x9C, 0xB7, 0xC0, 0x83},
           "SWI\r\nPC=0104 A=00 X=00 SP=00FF CC=EA",
           "a store at $00C0 that is no push is no wrap"},
      });
}

// The same stores to $0120 and $2000 that stop the run under the C8 map here go on to the SWI at
// $0106, hence PC=0107.
TEST(MemoryMap, WithoutAMapEveryAddressIsTheEvmsRam) {
  expect_stops(
      std::nullopt,
      {
          {0x0100,
           {0xC7, 0x01, 0x20, 0xC7, 0x20, 0x00, 0x83},
           "SWI\r\nPC=0107 A=00 X=00 SP=00FF CC=EA",
           "writes to ROM and above $1FFF"},
          {0x3000, {0x9D, 0x83}, "SWI\r\nPC=3002 A=00 X=00 SP=00FF CC=E8", "code above $1FFF"},
      });
}

// The option takes effect within the run: the store to $1FDF has to come before those to $0030 and
// $0150, or the first of them would stop it. A=C0 has bit 7 set, so the stores set N and CC goes
// from $E8 to $EC.
TEST(MemoryMap, The705c8aOptionRegisterTurnsEpromIntoRam) {
  expect_stops(MapPart::k705c8a,
               {
                   {0x0100,
                    {0xB7, 0x30},
                    "ILLEGAL ROM WRITE 0030 AT 0100\r\nPC=0102 A=00 X=00 SP=00FF CC=EA",
                    "$0020-$004F is EPROM while RAM0 is clear [M]"},
                   {0x0200,
                    {0xA6, 0xC0, 0xC7, 0x1F, 0xDF, 0xB7, 0x30, 0xC7, 0x01, 0x50, 0x83},
                    "SWI\r\nPC=020B A=C0 X=00 SP=00FF CC=EC",
                    "the program sets RAM0 and RAM1 at $1FDF: $0030 and $0150 are RAM [M]"},
                   {0x0200,
                    {0xC7, 0x01, 0x60},
                    "ILLEGAL ROM WRITE 0160 AT 0200\r\nPC=0203 A=00 X=00 SP=00FF CC=EA",
                    "$0160 is EPROM whatever the option [M]"},
               });
}

// The map binds the running program, not the monitor's own commands, so bf can fill ROM and unused
// addresses.
TEST(MemoryMap, TheMonitorStillLoadsAndChangesEveryAddress) {
  Board board(MapPart::kC8);
  EXPECT_EQ(board.send("bf 120 122 5A"), "bf 120 122 5A\r\n>");
  EXPECT_EQ(board.send("md 120 122"), "md 120 122\r\n0120 5A 5A 5A\r\n>");
  EXPECT_EQ(board.send("bf 3000 3000 77"), "bf 3000 3000 77\r\n>");
  EXPECT_EQ(board.send("md 3000 3000"), "md 3000 3000\r\n3000 77\r\n>");
  board.poke(0x0100, {0xC7, 0x01, 0x20});
  // Offset 7 is just past the echo "g 100" with its CR and LF, so the reason line must come first.
  EXPECT_EQ(board.send("g 100").find("ILLEGAL ROM WRITE 0120 AT 0100"), 7u);
  EXPECT_EQ(board.send("md 120 120"), "md 120 120\r\n0120 5A\r\n>") << "ROM keeps its byte";
}

// A program that never services the COP: CLI, then a loop of NOP, BRA.
constexpr std::initializer_list<uint8_t> kHangs = {0x9D, 0x20, 0xFD};

TEST(BoardReset, ACopTimeOutStopsTheRunWithItsReasonLine) {
  // The third option switches on the mask-option COP, which needs no write to COPCR to start; the
  // fourth is the bus clock in Hz.
  Board board(std::nullopt, IoOptions{false, 0, true, 2000000});
  board.poke(0x0100, kHangs);
  const std::string reply = board.send("g 100");
  // Only the head and the prompt are compared, leaving the register line free: 7 characters of
  // echo and 11 of reason line make 18.
  EXPECT_EQ(reply.substr(0, 18), "g 100\r\nCOP RESET\r\n");
  EXPECT_EQ(reply.substr(reply.size() - 3), "\r\n>");
  // The loop takes 5 cycles, NOP 2 and BRA 3: 26214 rounds make 131070, and one more NOP lands
  // exactly on 131072.
  EXPECT_EQ(board.cpu.cycles(), 131072u) << "2^17 cycles of the mask-option COP (chosen)";
  EXPECT_EQ(board.send("md 1E 1E"), "md 1E 1E\r\n001E 10\r\n>") << "COPF after a COP reset";
}

TEST(BoardReset, StopWithTheClockMonitorOnAndTheStimulusReset) {
  Board monitored;
  // LDA #$08; STA COPCR (CME); STOP
  monitored.poke(0x0100, {0xA6, 0x08, 0xB7, 0x1E, 0x8E});
  // The registers are shown as the program left them, not as a reset would set them: A keeps $08,
  // and CC is $E0 because STOP clears I.
  EXPECT_EQ(monitored.send("g 100"),
            "g 100\r\nCLOCK MONITOR RESET\r\nPC=0105 A=08 X=00 SP=00FF CC=E0\r\n>");
  Board pin(std::nullopt, {}, "1000 reset\n");
  pin.poke(0x0100, kHangs);
  EXPECT_EQ(pin.send("g 100").substr(0, 14), "g 100\r\nRESET\r\n");
  // 200 rounds of the 5-cycle loop end exactly at 1000, so no instruction overruns the event.
  EXPECT_EQ(pin.cpu.cycles(), 1000u + 0u) << "at the stimulus's time, between instructions";
}

TEST(BoardReset, WithResetRunsThePartRunsItsResetVector) {
  Board board(std::nullopt, IoOptions{false, 0, true, 2000000});
  board.mcu.set_reset_runs(true);
  board.poke(0x0100, kHangs);
  // The reset routine at $0400: LDA COPCR; SWI.
  board.poke(0x0400, {0xB6, 0x1E, 0x83});
  // Two vectors, high byte first: $1F00 at $1FFC for SWI and $0400 at $1FFE for reset.
  board.poke(0x1FFC, {0x1F, 0x00, 0x04, 0x00});
  // The exact match also proves that no COP RESET line is printed: the run carries on through the
  // reset and ends only at the routine's SWI.
  EXPECT_EQ(board.send("g 100"), "g 100\r\nSWI\r\nPC=0403 A=10 X=00 SP=00FF CC=E8\r\n>")
      << "COPF read by the reset routine; SP $FF and I set by the reset";
  // The counter steps once every 4 bus cycles, so 13 cycles give 3 steps, from $FFFC to $FFFF.
  EXPECT_EQ(board.send("md 18 19"), "md 18 19\r\n0018 FF FF\r\n>")
      << "the counter from $FFFC at the reset, LDA's 3 and SWI's 10 cycles on";
}

}  // namespace
}  // namespace evm
