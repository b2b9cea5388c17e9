// The watchdog and SPI examples on the real evmsim: examples/watchdog.asm reset by the
// COP at the data sheet's count, read from the trace (PB0 toggles as the COP is serviced,
// PB1 falls once the reset vector's code has run); examples/spi.asm's EEPROM read, its
// frames read from the trace by sigrok-cli's SPI decoder with the bytes sent and received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sigrok_wave.h"
#include "support/evmsim_process.h"

using namespace std::string_literals;

namespace evm::testing {
namespace {

constexpr std::string_view kPrompt = "\r\n>";
const std::string kWatchdog = EVM_EXAMPLES_DIR "/watchdog.mot";
const std::string kSpi = EVM_EXAMPLES_DIR "/spi.mot";

TEST(WatchdogExample, TheCopResetsTheHungLoopAtItsTimeOutAsTheTraceShows) {
  ASSERT_TRUE(have_sigrok()) << "sigrok-cli is not installed (scripts/install-deps test)";
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--clock", "0", "--reset-runs", "--load",
                       kWatchdog, "--trace", "FOLDER/watchdog.vcd"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  // WOKE ($0108) is reached only through the reset vector, after the COP's reset.
  ASSERT_EQ(line.exchange("br 108\r", kPrompt), "br 108\r\nBR 0108\r\n>");
  EXPECT_NE(line.exchange("g\r", kPrompt).find("BREAKPOINT\r\nPC=0108 "), std::string::npos);
  // One more instruction, so that the dump goes on past PB1's change: a reader drops a
  // change at the dump's very last stamp.
  EXPECT_NE(line.exchange("t\r", kPrompt).find("PC=0108 "), std::string::npos);
  ASSERT_EQ(board.stop(SIGTERM), 0);

  const std::string trace = board.folder() + "/watchdog.vcd";
  const Wave pb0 = wave_through_sigrok(trace, "PB0");
  const Wave pb1 = wave_through_sigrok(trace, "PB1");
  // PB0: an output (low), 20 toggles, and high as the reset makes it an input again.
  ASSERT_EQ(pb0.changes.size(), 1u + 20u + 1u);
  ASSERT_EQ(pb1.changes.size(), 1u) << "PB1 falls once, after the reset";
  // The last service ends 9 cycles before PB0's last toggle (LDA, EOR, STA); the COP
  // resets 2^15 cycles after it (CM 00, [M]). The CPU takes the reset as the instruction
  // under way ends (BRA, 3 cycles), and the reset vector's code drives PB1 low at most 3 +
  // 17 cycles on (RSP, BRCLR, BCLR, BSET). At --clock 0 the stamps are bus cycles.
  const uint64_t service = pb0.changes[20] - 9;
  const uint64_t reset = pb0.changes[21];
  EXPECT_EQ(reset - service, 32768u);
  EXPECT_GE(pb1.changes.front(), reset + 17);
  EXPECT_LE(pb1.changes.front(), reset + 3 + 17);
  std::printf(
      "watchdog: the last service at cycle %llu, the COP reset at %llu: %llu cycles "
      "(%.3f ms at 2 MHz) after it\n",
      static_cast<unsigned long long>(service), static_cast<unsigned long long>(reset),
      static_cast<unsigned long long>(reset - service),
      static_cast<double>(reset - service) / 2000.0);
}

TEST(WatchdogExample, WithoutResetRunsTheMonitorReportsTheCopResetInTheHungLoop) {
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--clock", "0", "--load", kWatchdog});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  EXPECT_NE(line.exchange("g\r", kPrompt).find("\r\nCOP RESET\r\nPC=012C "), std::string::npos)
      << "the PC in HANG";
  EXPECT_EQ(line.exchange("md 1E 1E\r", kPrompt), "md 1E 1E\r\n001E 10\r\n>") << "COPF";
}

TEST(SpiExample, TheEepromReadsFramesAreReadBySigroksSpiDecoder) {
  ASSERT_TRUE(have_sigrok()) << "sigrok-cli is not installed (scripts/install-deps test)";
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--clock", "0", "--load", kSpi, "--spi",
                       "FOLDER/spi", "--trace", "FOLDER/spi.vcd"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient eeprom;
  ASSERT_TRUE(eeprom.open_terminal(board.folder() + "/spi"));
  // The EEPROM's side: nothing while the command goes out, then the data at $0010.
  eeprom.send("\xFF\xFF\xFF\x12\x34\x56\x78"s);
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  EXPECT_NE(line.exchange("g\r", kPrompt).find("SWI\r\n"), std::string::npos);
  EXPECT_EQ(line.exchange("md 80 83\r", kPrompt), "md 80 83\r\n0080 12 34 56 78\r\n>");
  EXPECT_EQ(eeprom.read_count(7), "\x03\x00\x10\x00\x00\x00\x00"s) << "the bytes sent";
  ASSERT_EQ(board.stop(SIGTERM), 0);
  const std::string trace = board.folder() + "/spi.vcd";
  EXPECT_EQ(spi_decoded(trace, ":cs=PC0:cpol=0:cpha=0", "mosi-data"), "03 00 10 00 00 00 00")
      << "READ $0010, 4 clocks";
  EXPECT_EQ(spi_decoded(trace, ":cs=PC0:cpol=0:cpha=0", "miso-data"), "FF FF FF 12 34 56 78")
      << "the EEPROM's answer";
}

// An S1 record of bytes at address, with its count and checksum.
std::string s1_record(uint16_t address, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> all = {static_cast<uint8_t>(bytes.size() + 3),
                              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  all.insert(all.end(), bytes.begin(), bytes.end());
  unsigned sum = 0;
  std::string text = "S1";
  char hex[3];
  for (uint8_t byte : all) {
    sum += byte;
    std::snprintf(hex, sizeof hex, "%02X", byte);
    text += hex;
  }
  std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
  return text + hex + "\r\n";
}

// As slave the part takes a byte from the SPI's pseudo-terminal as a master's transfer and
// sends back the byte its firmware put in SPDR.
TEST(SpiLine, ASlaveTakesTheFarMastersByteFromItsTerminal) {
  TempFolder folder;
  // LDA #$40; STA SPCR (SPE, slave); LDA #$5A; STA SPDR; BRCLR 7,SPSR,*; LDA SPDR;
  // STA $80; SWI
  const std::string program = folder.path() + "/slave.mot";
  std::FILE* file = std::fopen(program.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(s1_record(0x0100, {0xA6, 0x40, 0xB7, 0x0A, 0xA6, 0x5A, 0xB7, 0x0C, 0x0F, 0x0B, 0xFD,
                                0xB6, 0x0C, 0xB7, 0x80, 0x83})
                 .c_str(),
             file);
  std::fclose(file);
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--load", program, "--spi", "FOLDER/spi"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient master;
  ASSERT_TRUE(master.open_terminal(board.folder() + "/spi"));
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  line.send("g 100\r");
  ASSERT_EQ(line.read_until("g 100\r\n"), "g 100\r\n");
  master.send("\xC3"s);
  EXPECT_EQ(master.read_count(1), "\x5A"s) << "the slave's byte back";
  EXPECT_NE(line.read_until(kPrompt).find("SWI\r\n"), std::string::npos);
  EXPECT_EQ(line.exchange("md 80 80\r", kPrompt), "md 80 80\r\n0080 C3\r\n>");
}

}  // namespace
}  // namespace evm::testing
