// The SPI's frames in the trace, as sigrok-cli's SPI decoder reads them: in each of the
// four clock modes as master (SCK at fOP / 4), and as slave with the far master's byte
// from the SPI's line, the bytes on MOSI and MISO MSB first. The pins come from the
// registers at $0000-$001F, traced as evmsim traces them (bus cycles: no clock).
#include <gtest/gtest.h>

#include <string>

#include "peripherals/vcd_trace.h"
#include "register_script.h"
#include "sigrok_wave.h"
#include "support/evmsim_process.h"

namespace evm::testing {
namespace {

TEST(SpiTrace, EachClockModeAndSlaveModeAreReadBySigroksSpiDecoder) {
  ASSERT_TRUE(have_sigrok()) << "sigrok-cli is not installed (scripts/install-deps test)";
  struct Row {
    const char* script;   // SPCR's mode, and the transfer
    const char* decoder;  // the decoder's options for the mode
    const char* mosi;
    const char* miso;
  };
  // As master, PC0 is the slave's select (as in examples/spi.asm): high, SPCR's mode,
  // PC0 low, the transfer; PC0 high after it. As slave the far master drives SS (PD5).
  const Row rows[] = {
      {"@0 w02=01 w06=01 w0A=51 @10 w02=00 SIN=3C w0C=A5 @50 w02=01", ":cs=PC0:cpol=0:cpha=0", "A5",
       "3C"},
      {"@0 w02=01 w06=01 w0A=55 @10 w02=00 SIN=3C w0C=A5 @50 w02=01", ":cs=PC0:cpol=0:cpha=1", "A5",
       "3C"},
      {"@0 w02=01 w06=01 w0A=59 @10 w02=00 SIN=3C w0C=A5 @50 w02=01", ":cs=PC0:cpol=1:cpha=0", "A5",
       "3C"},
      {"@0 w02=01 w06=01 w0A=5D @10 w02=00 SIN=3C w0C=A5 @50 w02=01", ":cs=PC0:cpol=1:cpha=1", "A5",
       "3C"},
      {"@0 w02=01 w06=01 w0A=55 @10 w02=00 SIN=01 SIN=80 w0C=81 @50 r0B=80 r0C=01 w0C=7E "
       "@90 w02=01",
       ":cs=PC0:cpol=0:cpha=1", "81 7E", "01 80"},
      {"@10 w0A=40 w0C=5A @20 SIN=C3", ":cs=PD5:cpol=0:cpha=0", "C3", "5A"},
      {"@10 w0A=4C w0C=5A @20 SIN=C3", ":cs=PD5:cpol=1:cpha=1", "C3", "5A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    TempFolder folder;
    const std::string path = folder.path() + "/spi.vcd";
    RegisterBoard board("");
    VcdTrace trace;
    std::string error;
    ASSERT_TRUE(trace.open(path, board.io.pins(), 0, &error)) << error;
    board.io.watch(&trace);
    board.run(row.script);
    board.run("@200");
    board.io.watch(nullptr);
    ASSERT_TRUE(trace.finish(200, &error)) << error;
    EXPECT_EQ(spi_decoded(path, row.decoder, "mosi-data"), row.mosi);
    EXPECT_EQ(spi_decoded(path, row.decoder, "miso-data"), row.miso);
  }
}

}  // namespace
}  // namespace evm::testing
