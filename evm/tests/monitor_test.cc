// The monitor in-process: bytes in, the exact bytes it sends out.
#include "monitor/monitor.h"

#include <gtest/gtest.h>

#include <string>

namespace evm {
namespace {

using std::chrono::milliseconds;

// A whole board without a process or a serial line. The members refer to one another, so their
// order matters: the bus first, then the CPU on it, the part, and the monitor last. Time is the
// plain value now, which a test moves by hand, so the timeouts are checked without waiting for
// them.
struct MonitorFixture {
  Bus bus;
  Cpu05 cpu{bus};
  Mcu mcu{bus, cpu};
  Monitor monitor{bus, mcu};
  Monitor::Clock::time_point now{};

  MonitorFixture() { cpu.power_up(); }

  // Collects what the monitor has queued.
  std::string take() {
    std::string out(monitor.pending_output());
    monitor.consume_output(out.size());
    return out;
  }

  // Feeds bytes, then gives a run at most max_slices slices; returns everything sent.
  std::string send(std::string_view bytes, int max_slices = 1000) {
    std::string out;
    for (char c : bytes) monitor.receive(static_cast<uint8_t>(c), now);
    // The echo is taken before the first slice and the rest after each one, because a run whose
    // output piles up unread stops wanting to run.
    out += take();
    // The limit lets a test run a program that has no end. Such a run stays active in the monitor
    // when the limit is reached, and a later send goes on with it; with max_slices 0 the bytes are
    // fed but no slice is given.
    for (int i = 0; i < max_slices && monitor.wants_to_run(); ++i) {
      monitor.run_slice();
      out += take();
    }
    return out;
  }

  // Writes through the bus, so an address in the register area acts as a store to that register:
  // $0004 sets port A's directions, $0012 the timer's interrupt enables.
  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) bus.write(address++, byte);
  }
};

struct ReplyCase {
  const char* input;
  const char* reply;
  const char* why;
};

// Sends the cases to one board in the order given. Each starts from the memory, registers and mode
// the case before it left, so moving or removing one can change the replies expected further down.
void expect_replies(MonitorFixture& board, std::initializer_list<ReplyCase> cases) {
  for (const ReplyCase& c : cases) EXPECT_EQ(board.send(c.input), c.reply) << c.why;
}

// The inputs with \x7f and \x1b are split into two literals because the d that follows is a hex
// digit and would otherwise be read as part of the escape. In the DEL case x is wiped by
// backspace, blank, backspace, and the d then completes rd.
TEST(Monitor, CommandLevel) {
  MonitorFixture board;
  expect_replies(
      board,
      {
          {"\r", "\r\n>", "an empty line gives the prompt"},
          {"\n", "", "LF is ignored"},
          {"   \r", "   \r\n>", "blanks alone are an empty line"},
          {"rd\r", "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>", "power-up registers"},
          {"RD\r", "RD\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>", "commands in either case"},
          {"xyz\r", "xyz\r\nILLEGAL COMMAND\r\n>", "unknown command"},
          {"rd 5\r", "rd 5\r\nILLEGAL OPERAND\r\n>", "rd takes no argument"},
          {"rx\x7f"
           "d\r",
           "rx\b \bd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>", "DEL erases"},
          {"\x08\r", "\r\n>", "erasing an empty line sends nothing"},
          {"r\x01\x1b"
           "d\r",
           "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>", "control bytes ignored"},
          {"r>d\r", "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>", "'>' is never echoed"},
          {"bulk\r", "bulk\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>", "bulk"},
          {"chck\r", "chck\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>", "chck"},
          {"prog\r", "prog\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>", "prog"},
          {"verf\r", "verf\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>", "verf"},
          {"speed\r", "speed\r\nCOMMAND DOES NOT APPLY TO THE SIMULATED BOARD\r\n>", "speed"},
          {"tm\r", "tm\r\nCOMMAND DOES NOT APPLY TO THE SIMULATED BOARD\r\n>", "tm"},
      });
}

TEST(Monitor, LineHoldsEightyCharacters) {
  MonitorFixture board;
  // Five more than the line holds: the extra characters are neither stored nor echoed, but the CR
  // after them still ends the line, and the 80 that were kept are an unknown command.
  const std::string typed(85, 'a');
  std::string answer(80, 'a');
  answer += "\r\nILLEGAL COMMAND\r\n>";
  EXPECT_EQ(board.send(typed + "\r"), answer);
}

TEST(Monitor, HelpListsEveryCommandWithoutPromptCharacter) {
  MonitorFixture board;
  const std::string reply = board.send("help\r");
  ASSERT_EQ(reply.substr(0, 6), "help\r\n");
  ASSERT_EQ(reply.substr(reply.size() - 3), "\r\n>");
  // find gives the first '>', so this shows that the help text has none before the prompt. A
  // client that reads up to '>' would otherwise stop in the middle of the list.
  EXPECT_EQ(reply.find('>'), reply.size() - 1);
  for (const char* command :
       {"asm A", "bf A B D", "br [A ...]", "bulk",  "chck", "copy A B C", "g [A]",
        "help",  "load t",   "md A [B]",   "mm A",  "nobr", "p [N]",      "prog",
        "rd",    "rm",       "speed",      "t [N]", "tm",   "verf"}) {
    // The line break in front and the blank behind pin a whole entry at the start of a line, so "t
    // [N]" is not taken as found within the text of another command.
    EXPECT_NE(reply.find(std::string("\r\n") + command + " "), std::string::npos) << command;
  }
}

// From $0102 to $0112 inclusive is 17 bytes, hence 16 on the first line and one on the second.
// With one address the dump is 16 bytes long, but from $FFFC only four are left before the end of
// memory, and it does not wrap to $0000.
TEST(Monitor, MemoryDisplay) {
  MonitorFixture board;
  board.poke(0x0100, {0x3F, 0xC0, 0x00, 0x00, 0x81});
  board.poke(0xFFFF, {0x5A});
  expect_replies(
      board, {
                 {"md 100\r", "md 100\r\n0100 3F C0 00 00 81 00 00 00 00 00 00 00 00 00 00 00\r\n>",
                  "one line of 16 from A"},
                 {"md $0102 0112\r",
                  "md $0102 0112\r\n0102 00 00 81 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n"
                  "0112 00\r\n>",
                  "the first line starts at A exactly, B inclusive"},
                 {"md fffc\r", "md fffc\r\nFFFC 00 00 00 5A\r\n>", "stops at the end of memory"},
                 {"md 110 100\r", "md 110 100\r\nILLEGAL ADDRESS\r\n>", "B before A"},
                 {"md 1g\r", "md 1g\r\nILLEGAL ADDRESS\r\n>", "bad digit"},
                 {"md 12345\r", "md 12345\r\nILLEGAL ADDRESS\r\n>", "five digits"},
                 {"md\r", "md\r\nILLEGAL ADDRESS\r\n>", "missing address"},
                 {"md 1 2 3\r", "md 1 2 3\r\nILLEGAL OPERAND\r\n>", "too many arguments"},
             });
}

// The copy of $0100-$0103 to $0102 overlaps its own source. Going upwards byte by byte would read
// $0102 after it was overwritten and give 01 02 01 02 01 02; the expected 01 02 01 02 03 04 needs
// the source kept as it was. A copy of four bytes to $FFFE would end at $10001 and is refused.
TEST(Monitor, FillAndCopy) {
  MonitorFixture board;
  board.poke(0x0100, {0x01, 0x02, 0x03, 0x04});
  expect_replies(
      board, {
                 {"bf 80 83 aa\r", "bf 80 83 aa\r\n>", "fill"},
                 {"md 7f 84\r", "md 7f 84\r\n007F 00 AA AA AA AA 00\r\n>", "A to B inclusive"},
                 {"bf 80 83 1aa\r", "bf 80 83 1aa\r\nILLEGAL OPERAND\r\n>", "data above $FF"},
                 {"bf 80 83\r", "bf 80 83\r\nILLEGAL OPERAND\r\n>", "data missing"},
                 {"bf 83 80 aa\r", "bf 83 80 aa\r\nILLEGAL ADDRESS\r\n>", "B before A"},
                 {"copy 100 103 102\r", "copy 100 103 102\r\n>", "overlapping copy"},
                 {"md 100 105\r", "md 100 105\r\n0100 01 02 01 02 03 04\r\n>", "copied as it was"},
                 {"copy 100 103 fffe\r", "copy 100 103 fffe\r\nILLEGAL ADDRESS\r\n>", "past $FFFF"},
                 {"copy 100 103\r", "copy 100 103\r\nILLEGAL ADDRESS\r\n>", "target missing"},
             });
}

// The two errors differ in what they leave behind. A bad address refuses the whole command, so the
// valid 300 beside it is not set. Running out of room does not: with two set, 300, 400 and 500
// fill the five places and only 600 is turned away.
TEST(Monitor, Breakpoints) {
  MonitorFixture board;
  expect_replies(
      board, {
                 {"br\r", "br\r\nBR\r\n>", "none set"},
                 {"br 100 $200\r", "br 100 $200\r\nBR 0100 0200\r\n>", "add two"},
                 {"br 100\r", "br 100\r\nBR 0100 0200\r\n>", "a breakpoint is set once"},
                 {"br 300 xyz\r", "br 300 xyz\r\nILLEGAL ADDRESS\r\n>", "a bad address adds none"},
                 {"br 300 400 500 600\r", "br 300 400 500 600\r\nILLEGAL OPERAND\r\n>", "a sixth"},
                 {"br\r", "br\r\nBR 0100 0200 0300 0400 0500\r\n>", "the first five stay"},
                 {"nobr\r", "nobr\r\n>", "clear"},
                 {"br\r", "br\r\nBR\r\n>", "cleared"},
             });
}

// The programs lie at $0100, where the PC stands after power-up, so g without an address starts
// them. The SWI at $0103 is executed and leaves the PC at $0104, while the illegal opcode at $0101
// is not and the PC stays on it.
TEST(Monitor, GoStopsAndReports) {
  struct Case {
    std::initializer_list<uint8_t> program;
    const char* command;
    const char* reply;
    const char* why;
  };
  const Case cases[] = {
      {{0x9D, 0x9D, 0x9D, 0x83},
       "g\r",
       "g\r\nSWI\r\nPC=0104 A=00 X=00 SP=00FF CC=E8\r\n>",
       "SWI: PC after it, registers as before it"},
      {{0x9D, 0x31},
       "g 100\r",
       "g 100\r\nILLEGAL OPCODE 31\r\nPC=0101 A=00 X=00 SP=00FF CC=E8\r\n>",
       "illegal opcode: PC on it"},
      {{0x9D, 0x9D, 0x9D, 0x83}, "g 10g\r", "g 10g\r\nILLEGAL ADDRESS\r\n>", "bad address"},
      {{0x9D, 0x9D, 0x9D, 0x83}, "g 1 2\r", "g 1 2\r\nILLEGAL OPERAND\r\n>", "two args"},
  };
  for (const Case& c : cases) {
    // A new board for each case, since a run moves the PC that the next plain g would start from.
    MonitorFixture board;
    board.poke(0x0100, c.program);
    EXPECT_EQ(board.send(c.command), c.reply) << c.why;
  }
}

// LDA takes two bytes, so the breakpoint at $0202 is on the STA: A is already 41 at the stop, but
// nothing has been stored. The plain g then starts on that same breakpoint and has to execute the
// STA to reach the SWI at $0204.
TEST(Monitor, GoFromAnAddressAndToBreakpoints) {
  MonitorFixture board;
  board.poke(0x0200, {0xA6, 0x41, 0xB7, 0x50, 0x83});  // LDA #$41; STA $50; SWI
  expect_replies(board,
                 {
                     {"br 202\r", "br 202\r\nBR 0202\r\n>", ""},
                     {"g 200\r", "g 200\r\nBREAKPOINT\r\nPC=0202 A=41 X=00 SP=00FF CC=E8\r\n>",
                      "stops before the breakpoint's instruction"},
                     {"g\r", "g\r\nSWI\r\nPC=0205 A=41 X=00 SP=00FF CC=E8\r\n>",
                      "the first instruction is never a hit"},
                 });
  // Shows that the STA under the breakpoint was run by the second g and not skipped.
  EXPECT_EQ(board.bus.peek(0x0050), 0x41);
}

// INCA; BRA $0100: A counts the passes over the breakpoint at $0100.
TEST(Monitor, ProceedPassesBreakpointHits) {
  MonitorFixture board;
  // The branch offset $FD is -3, counted from $0103 after the BRA, which leads back to $0100.
  board.poke(0x0100, {0x4C, 0x20, 0xFD});
  expect_replies(board,
                 {
                     {"br 100\r", "br 100\r\nBR 0100\r\n>", ""},
                     {"g 100\r", "g 100\r\nBREAKPOINT\r\nPC=0100 A=01 X=00 SP=00FF CC=E8\r\n>", ""},
                     {"p\r", "p\r\nBREAKPOINT\r\nPC=0100 A=02 X=00 SP=00FF CC=E8\r\n>",
                      "p passes the breakpoint it starts from"},
                     {"p 3\r", "p 3\r\nBREAKPOINT\r\nPC=0100 A=05 X=00 SP=00FF CC=E8\r\n>",
                      "p 3 stops at the third hit"},
                     {"p 0\r", "p 0\r\nILLEGAL OPERAND\r\n>", "no zero count"},
                 });
}

// Counts are hex, so "t a" asks for ten steps, but the first of them is the SWI at $0104 and ends
// the trace. The breakpoint at $0102 is where the first t stops and the next one starts, and it
// must affect neither.
TEST(Monitor, Trace) {
  MonitorFixture board;
  board.poke(0x0100, {0xA6, 0x05, 0x4C, 0x4C, 0x83});  // LDA #$05; INCA; INCA; SWI
  board.send("br 102\r");
  expect_replies(
      board,
      {
          {"t\r", "t\r\nPC=0102 A=05 X=00 SP=00FF CC=E8\r\n>", "one by default"},
          {"t 2\r",
           "t 2\r\nPC=0103 A=06 X=00 SP=00FF CC=E8\r\nPC=0104 A=07 X=00 SP=00FF CC=E8\r\n>",
           "breakpoints do not stop a trace"},
          {"t a\r", "t a\r\nSWI\r\nPC=0105 A=07 X=00 SP=00FF CC=E8\r\n>", "a trace stops at SWI"},
          {"t 0\r", "t 0\r\nILLEGAL OPERAND\r\n>", "no zero count"},
          {"t x\r", "t x\r\nILLEGAL OPERAND\r\n>", "count not hex"},
      });
}

TEST(Monitor, AnyByteButLineEndsAbortsARun) {
  MonitorFixture board;
  board.poke(0x0100, {0x20, 0xFE});  // BRA *
  // The program loops on itself, so the slices are limited to three. The run is still active in
  // the monitor when send returns, and the sends below act on it.
  EXPECT_EQ(board.send("g\r", 3), "g\r\n");
  EXPECT_EQ(board.send("\r\n\r\n", 3), "") << "CR and LF do not abort";
  EXPECT_TRUE(board.monitor.wants_to_run());
  EXPECT_EQ(board.send("x"), "ABORTED\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>");
  // Had the x been kept as input, the line would read xrd and be an unknown command.
  EXPECT_EQ(board.send("rd\r"), "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>")
      << "the aborting byte is dropped";
}

// A trace of $FFFF steps at 33 bytes a register line would queue about 2 MB if nothing held it
// back.
TEST(Monitor, LongTraceWaitsForItsOutputAndCanBeAborted) {
  MonitorFixture board;
  board.poke(0x0100, {0x20, 0xFE});
  // Fed through receive, because send empties the output after each slice and the trace would
  // never have to wait.
  board.monitor.receive('t', board.now);
  board.monitor.receive(' ', board.now);
  for (char c : std::string("ffff")) board.monitor.receive(static_cast<uint8_t>(c), board.now);
  board.monitor.receive('\r', board.now);
  for (int i = 0; i < 1000 && board.monitor.wants_to_run(); ++i) board.monitor.run_slice();
  EXPECT_FALSE(board.monitor.wants_to_run()) << "nothing is read from the line: no more steps";
  EXPECT_LT(board.monitor.pending_output().size(), 1024u);
  // The abort must work while the trace is held back by its unread output; its report is added
  // behind the lines already waiting.
  board.monitor.receive('x', board.now);
  const std::string out = board.take();
  EXPECT_NE(out.find("ABORTED\r\nPC=0100"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 3), "\r\n>");
}

TEST(Monitor, ARunStopsAtTheCycleLimitOfItsSlice) {
  MonitorFixture board;
  board.poke(0x0100, {0x20, 0xFE});  // BRA *, 3 cycles
  // Starts the run without giving it a slice, so no cycle has passed yet.
  board.send("g\r", 0);
  // Room for ten BRAs of 3 cycles, which end exactly on the limit.
  board.monitor.run_slice(board.cpu.cycles() + 30);
  EXPECT_EQ(board.cpu.cycles(), 30u);
  // A limit equal to the present time leaves no room, and the run stays active for a later slice.
  board.monitor.run_slice(board.cpu.cycles());
  EXPECT_EQ(board.cpu.cycles(), 30u) << "no time, no instruction";
  EXPECT_TRUE(board.monitor.wants_to_run());
}

TEST(Monitor, TakesNoInputWhileMuchOutputWaits) {
  MonitorFixture board;
  EXPECT_TRUE(board.monitor.accepts_input());
  // The CR makes the monitor queue the whole dump at once. It is fed through receive so that the
  // output stays in the queue; send would take it.
  for (char c : std::string("md 0 ffff\r"))
    board.monitor.receive(static_cast<uint8_t>(c), board.now);
  EXPECT_FALSE(board.monitor.accepts_input()) << "4096 lines of dump wait";
  // Leaves exactly kInputBacklog bytes waiting, the largest amount tested here at which input is
  // taken again.
  board.monitor.consume_output(board.monitor.pending_output().size() - Monitor::kInputBacklog);
  EXPECT_TRUE(board.monitor.accepts_input()) << "a few KB left: the monitor listens again";
}

TEST(Monitor, ADroppedLineTakesItsOutputAndHalfTypedLineButNotTheBoard) {
  MonitorFixture board;
  // The 12 is stored at $0080 and mm moves on to $0081, where the 3 is typed but not yet ended by
  // a CR.
  board.send("mm 80\r12\r3");
  board.monitor.drop_line();
  EXPECT_EQ(board.take(), "");
  // The byte stored at $0081 is 04. Had the dropped 3 survived, it would be 34, and the md below
  // would show it.
  EXPECT_EQ(board.send("4\r"), "4\r\n0082 00 >") << "still in mm, without the half line";
  EXPECT_EQ(board.send(".md 80 81\r"), "\r\n>md 80 81\r\n0080 12 04\r\n>");
}

// A '.' acts at once without a CR and is not echoed. The mm 80 that follows each refused entry
// still shows 3F, so an illegal value stores nothing, and it is accepted as a command, so the
// error has also ended the mode. The step past $FFFF goes on to $0000.
TEST(Monitor, MemoryModify) {
  MonitorFixture board;
  board.poke(0x0080, {0x11, 0x22, 0x33, 0x44});
  expect_replies(board, {
                            {"mm 80\r", "mm 80\r\n0080 11 >", "address and byte"},
                            {"3f\r", "3f\r\n0081 22 >", "store and go on"},
                            {"\r", "\r\n0082 33 >", "CR alone goes on"},
                            {"5\r", "5\r\n0083 44 >", "one digit"},
                            {"00.", "00\r\n>", "digits before '.' are stored first"},
                            {"md 80 83\r", "md 80 83\r\n0080 3F 22 05 00\r\n>", ""},
                            {"mm 80\r", "mm 80\r\n0080 3F >", ""},
                            {".", "\r\n>", "'.' alone ends the mode"},
                            {"mm 80\r", "mm 80\r\n0080 3F >", ""},
                            {"123\r", "123\r\nILLEGAL OPERAND\r\n>", "three digits"},
                            {"mm 80\r", "mm 80\r\n0080 3F >", ""},
                            {"zz.", "zz\r\nILLEGAL OPERAND\r\n>", "not hex, ended by '.'"},
                            {"mm ffff\r", "mm ffff\r\nFFFF 00 >", ""},
                            {"\r.", "\r\n0000 FF >\r\n>", "wraps to $0000, port A's pins"},
                            {"mm\r", "mm\r\nILLEGAL ADDRESS\r\n>", "address missing"},
                        });
}

// The prompts come in the order PC, A, X, SP, CC, and each value is stored as it is entered. A
// refused one therefore ends the mode but keeps those before it. The 1 entered for CC reads back
// as E1 because the top three bits stay set.
TEST(Monitor, RegisterModify) {
  MonitorFixture board;
  expect_replies(board,
                 {
                     {"rm\r", "rm\r\nPC=0100 >", "PC first"},
                     {"200\r", "200\r\nA=00 >", ""},
                     {"\r", "\r\nX=00 >", "A unchanged"},
                     {"7f\r", "7f\r\nSP=00FF >", ""},
                     {"c0\r", "c0\r\nCC=E8 >", ""},
                     {"1\r", "1\r\n>", "the mode ends after CC"},
                     {"rd\r", "rd\r\nPC=0200 A=00 X=7F SP=00C0 CC=E1\r\n>", "CC keeps bits 7-5"},
                     {"rm\r", "rm\r\nPC=0200 >", ""},
                     {"300.", "300\r\n>", "'.' ends, storing first"},
                     {"rm\r", "rm\r\nPC=0300 >", ""},
                     {"\r\r\r", "\r\nA=00 >\r\nX=7F >\r\nSP=00C0 >", ""},
                     {"80\r", "80\r\nILLEGAL OPERAND\r\n>", "SP outside $00C0-$00FF"},
                     {"rm\r", "rm\r\nPC=0300 >", ""},
                     {"\r123\r", "\r\nA=00 >123\r\nILLEGAL OPERAND\r\n>", "three digits for A"},
                 });
}

// CR alone moves on by the length of the instruction that is there: one byte for the NOP at $0205,
// three for the BRSET at $0202. That BRSET ends at $0205, so its branch to $0200 is -5, the FB in
// its last byte.
TEST(Monitor, Assembler) {
  MonitorFixture board;
  // One-byte NOPs show where each assembled instruction ended; from $0206 on memory is zero, which
  // reads as BRSET 0.
  board.poke(0x0200, {0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D});
  expect_replies(
      board, {
                 {"asm 200\r", "asm 200\r\n0200 9D        NOP >", "address, bytes, instruction"},
                 {"lda #$41\r", "lda #$41\r\n0202 9D        NOP >", "assembled, on to the next"},
                 {"brset 3,$80,$200\r", "brset 3,$80,$200\r\n0205 9D        NOP >", ""},
                 {"\r", "\r\n0206 00 00 00  BRSET 0,$00,$0209 >", "CR alone steps over"},
                 {".", "\r\n>", "'.' ends"},
                 {"asm 200\r", "asm 200\r\n0200 A6 41     LDA #$41 >", ""},
                 {"\r\r", "\r\n0202 06 80 FB  BRSET 3,$80,$0200 >\r\n0205 9D        NOP >", ""},
                 {"lda #$123\r", "lda #$123\r\nILLEGAL OPERAND\r\n>", "does not assemble"},
                 {"asm\r", "asm\r\nILLEGAL ADDRESS\r\n>", "address missing"},
             });
}

// Since '.' is the key that leaves these modes, the test looks for one in what asm, mm and rm
// send, with errors included.
TEST(Monitor, SubModeOutputHoldsNoDot) {
  MonitorFixture board;
  for (unsigned i = 0; i < 256; ++i) {
    // Each opcode value begins a group of three bytes. After a shorter instruction the $FF and $80
    // behind it are shown as instructions too.
    board.poke(static_cast<uint16_t>(0x1000 + 3 * i), {static_cast<uint8_t>(i), 0xFF, 0x80});
  }
  std::string out = board.send("asm 1000\r");
  for (int i = 0; i < 300; ++i) out += board.send("\r");
  // The zz does not assemble, and that error ends asm, so the mm on the next line is read as a
  // command; the zz there ends mm in the same way.
  out += board.send("nop\rzz\r");
  out += board.send("mm 1000\r\r\r12\rzz\r");
  // The first CR runs rm and the other five step over its five registers.
  out += board.send("rm\r\r\r\r\r\r");
  EXPECT_EQ(out.find('.'), std::string::npos) << out;
}

TEST(Monitor, LoadFromTheTerminal) {
  MonitorFixture board;
  const std::string records =
      "S00700004843303508\r\n"
      "S1090200A641B75020FEE8\r\n"
      "S5030001FB\r\n"
      "S9030200FA\r\n";
  // The CR of "load t" already starts the load, so the LF behind it is echoed as load input, which
  // gives the second \n. At the other end the CR of the S9 record finishes the load; the LF after
  // it reaches the command level, is ignored there and is missing from the echo.
  EXPECT_EQ(board.send("load t\r\n" + records),
            "load t\r\n\n" + records.substr(0, records.size() - 1) + "\r\n>")
      << "every byte echoed; S9 ends the load and sets PC";
  EXPECT_EQ(board.send("rd\r"), "rd\r\nPC=0200 A=00 X=00 SP=00FF CC=E8\r\n>");
  EXPECT_EQ(board.send("md 200 205\r"), "md 200 205\r\n0200 A6 41 B7 50 20 FE\r\n>");
}

// An S9 record with address 0000 ends the load but sets no start address, so the PC keeps its
// power-up value. The records end in CR alone, and the T may be a capital.
TEST(Monitor, LoadWithoutStartAddressKeepsPc) {
  MonitorFixture board;
  board.send(
      "load T\r"
      "S1050080123434\r"
      "S9030000FC\r");
  EXPECT_EQ(board.send("rd\r"), "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>");
  EXPECT_EQ(board.send("md 80 81\r"), "md 80 81\r\n0080 12 34\r\n>");
}

TEST(Monitor, LoadNeedsT) {
  MonitorFixture board;
  EXPECT_EQ(board.send("load\r"), "load\r\nILLEGAL OPERAND\r\n>");
  EXPECT_EQ(board.send("load x\r"), "load x\r\nILLEGAL OPERAND\r\n>");
}

// Only the first two and the last are close to a good record: the final one has a correct checksum
// and fails on its range alone, as four bytes from $FFFE would end at $10001.
TEST(Monitor, LoadErrorDropsInputUntilTheLineIsQuiet) {
  const struct {
    const char* record;
    const char* why;
  } cases[] = {
      {"S1090200A641B75020FEE9", "bad checksum"},
      {"S1090200A641B75020FEG8", "bad hex digit"},
      {"S1080200A641B75020FEE8", "count does not match"},
      {"S2080002004142434445", "not a 16-bit record"},
      {"load", "not a record"},
      {"S107FFFE01020304F1", "runs past $FFFF"},
  };
  for (const auto& c : cases) {
    MonitorFixture board;
    board.send("load t\r");
    // The error is reported at the CR and not at the faulty character, so the whole record is
    // still echoed.
    EXPECT_EQ(board.send(std::string(c.record) + "\r"),
              std::string(c.record) + "\r\r\nLOAD ERROR - RETRY\r\n")
        << c.why;
    // Bytes that arrive 150 ms after the error start the quiet time again: the deadline is 200 ms
    // after them, not the 50 ms that were left.
    board.now += milliseconds(150);
    EXPECT_EQ(board.send("S9030200FA\r\nrd\r"), "") << "dropped, not echoed: " << c.why;
    ASSERT_TRUE(board.monitor.deadline());
    EXPECT_EQ(*board.monitor.deadline(), board.now + milliseconds(200)) << c.why;
    board.now += milliseconds(199);
    // One millisecond short of the deadline nothing may be sent; the prompt comes when the full
    // 200 ms have passed.
    board.monitor.on_time(board.now);
    EXPECT_EQ(board.take(), "") << "still within the quiet time: " << c.why;
    board.now += milliseconds(1);
    board.monitor.on_time(board.now);
    EXPECT_EQ(board.take(), ">") << c.why;
    EXPECT_FALSE(board.monitor.deadline());
    // The PC is still 0100, so the S9 record sent during the quiet time was not carried out.
    EXPECT_EQ(board.send("rd\r"), "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>") << c.why;
  }
}

TEST(Monitor, LoadStopsAtTheTopOfMemoryWithoutWrapping) {
  MonitorFixture board;
  // With the pins as inputs, $0000 and $0001 would read FF whatever was written to them. As
  // outputs they show their latches, so a load that wrapped round would be seen.
  board.poke(0x0004, {0xFF, 0xFF});  // ports A and B drive their latches
  board.poke(0x0000, {0xAA, 0xBB});
  EXPECT_EQ(board.send("load t\rS105FFFE0102FA\r"), "load t\r\nS105FFFE0102FA\r")
      << "a record that ends at $FFFF is taken";
  // The load is still open after the first record. The last two bytes of this one, 03 and 04,
  // would fall on $0000 and $0001 if the address wrapped.
  board.send("S107FFFE01020304F1\r");
  board.now += milliseconds(200);
  board.monitor.on_time(board.now);
  board.take();
  EXPECT_EQ(board.send("md fffe ffff\r"), "md fffe ffff\r\nFFFE 01 02\r\n>");
  EXPECT_EQ(board.send("md 0 1\r"), "md 0 1\r\n0000 AA BB\r\n>")
      << "nothing of the refused record reached $0000";
}

TEST(Monitor, OverlongRecordIsALoadError) {
  MonitorFixture board;
  board.send("load t\r");
  // No CR is sent, so the error must come from the length alone. Total output under 600 bytes
  // shows that the echo stopped there, before the end of the input.
  const std::string out = board.send("S1" + std::string(600, '0'));
  EXPECT_NE(out.find("\r\nLOAD ERROR - RETRY\r\n"), std::string::npos);
  EXPECT_LT(out.size(), 600u) << "input after the error is not echoed";
}

}  // namespace
}  // namespace evm

namespace evm {
namespace {

// Both instructions clear I, which turns CC from E8 to E0, and leave the PC behind them at $0101.
// The t after the abort must execute the NOP there; a part still asleep would not move on to
// $0102.
TEST(Monitor, WaitAndStopSleepUntilTheAbortAndTheNextRunStartsAwake) {
  struct Case {
    uint8_t opcode;
    bool forever;  // nothing to come: the timer stops in STOP, but runs on in WAIT
    const char* why;
  };
  for (const Case& c : {Case{0x8F, false, "WAIT"}, Case{0x8E, true, "STOP"}}) {
    MonitorFixture board;
    board.poke(0x0100, {c.opcode, 0x9D, 0x83});
    EXPECT_EQ(board.send("g\r", 3), "g\r\n") << c.why << " does not end the run";
    EXPECT_TRUE(board.monitor.wants_to_run()) << c.why;
    EXPECT_EQ(board.monitor.sleeps_forever(), c.forever) << c.why;
    EXPECT_EQ(board.send("x"), "ABORTED\r\nPC=0101 A=00 X=00 SP=00FF CC=E0\r\n>") << c.why;
    EXPECT_EQ(board.send("t\r"), "t\r\nPC=0102 A=00 X=00 SP=00FF CC=E0\r\n>")
        << c.why << ": the abort woke the part";
  }
}

TEST(Monitor, ATraceGoesOnIntoTheRoutineThatEndsWait) {
  MonitorFixture board;
  board.poke(0x0012, {0x20});  // TOIE: TOF at cycle 16 asks
  board.poke(0x1FF8, {0x03, 0x00});
  board.poke(0x0100, {0x9A, 0x8F});  // CLI; WAIT
  board.poke(0x0300, {0x9D});
  EXPECT_EQ(board.send("t 3\r"),
            "t 3\r\nPC=0101 A=00 X=00 SP=00FF CC=E0\r\nPC=0102 A=00 X=00 SP=00FF CC=E0\r\n"
            "PC=0301 A=00 X=00 SP=00FA CC=E8\r\n>")
      << "CLI, WAIT, then the routine's NOP: taking the interrupt is no step of its own";
}

TEST(Monitor, MdAndMmReachTheRegistersAsTheCpuWouldWithoutReadSideEffects) {
  MonitorFixture board;
  // The counter is 0000 after these 16 cycles, one count in four cycles up from $FFFC, and the
  // last check expects that same value.
  board.poke(0x0100, {0x9D, 0x9D, 0x9D, 0x83});  // 3 NOPs and SWI: 16 cycles, TOF and OCF
  board.send("g\r");
  EXPECT_EQ(board.send("md 12 1b\r"), "md 12 1b\r\n0012 00 60 00 00 00 00 00 00 00 00\r\n>");
  // Read by a program, the status register followed by the low byte of the counter would clear
  // TOF. Both replies are dropped; what counts is that $13 still shows 60 afterwards.
  board.send("md 13 13\r");
  board.send("md 18 19\r");
  EXPECT_EQ(board.send("md 13 13\r"), "md 13 13\r\n0013 60\r\n>")
      << "reading TSR then TRL through md arms and clears nothing";
  EXPECT_EQ(board.send("mm 0\r"), "mm 0\r\n0000 FF >");
  EXPECT_EQ(board.send("a5."), "a5\r\n>") << "a write to an input's latch";
  EXPECT_EQ(board.send("md 0 0\r"), "md 0 0\r\n0000 FF\r\n>") << "the pins are inputs";
  // Makes port A an output. The A5 written before has stayed in the latch and now shows at $0000
  // without being written again.
  board.send("mm 4\r");
  board.send("ff.");
  EXPECT_EQ(board.send("md 0 0\r"), "md 0 0\r\n0000 A5\r\n>") << "outputs show the latch";
  EXPECT_EQ(board.send("md 18 19\r"), "md 18 19\r\n0018 00 00\r\n>")
      << "the timer stood still while the monitor had control";
}

}  // namespace
}  // namespace evm
