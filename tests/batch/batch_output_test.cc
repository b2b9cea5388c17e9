/*
 * Checks how the bytes a batch run shows on two streams become plain lines on standard output, and
 * what a mark gives back. The fixture passes each piece to one BatchOutput over a fake console, so
 * a piece is judged together with those before it. since_mark can be asked repeatedly and reaches
 * up to the newest byte, a line still open included.
 */
#include "batch/batch_output.h"

#include <string>

#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

// output is built with the address of out, so out has to stay declared before it.
struct OutputFixture {
  FakeConsole out;
  BatchOutput output{&out};
  void show(const std::string& bytes, int stream = 0) {
    output.write(stream, bytes.data(), bytes.size());
  }
};

TEST(BatchOutput, WritesPlainTextOfBothStreams) {
  OutputFixture f;
  f.show("\r\n>");
  f.show("\x1b[2J\x1b[4;4H");
  f.show("Symbol File (t.sym) not found.", 1);
  f.show("\x1b[6;20H");
  f.show("Change File Form to valid symbol file.", 1);
  f.output.finish();
  EXPECT_EQ(f.out.out(),
            ">\nSymbol File (t.sym) not found.\nChange File Form to valid symbol file.\n");
  EXPECT_EQ(f.out.err(), "") << "everything goes to standard output";
}

TEST(BatchOutput, KeepsTheOutputOfALineFromItsMarkOn) {
  OutputFixture f;
  f.show(">\r\n>fdat result");
  f.output.mark();
  EXPECT_EQ(f.output.since_mark(), "");
  f.show("        ");
  f.show("\nDecimal value of  IEEE hex (41400000) = 12.000000.\r\n>");
  EXPECT_EQ(f.output.since_mark(), "\nDecimal value of  IEEE hex (41400000) = 12.000000.\n>")
      << "the prompt and the echo before the mark are not part of it; the line begun is";
  f.output.mark();
  f.show("adr loop");
  EXPECT_EQ(f.output.since_mark(), "adr loop");
  f.output.mark();
  f.show(" = 010F");
  EXPECT_EQ(f.output.since_mark(), " = 010F");
  f.show("\r\n>");
  EXPECT_EQ(f.output.since_mark(), " = 010F\n>");
}

}  // namespace
