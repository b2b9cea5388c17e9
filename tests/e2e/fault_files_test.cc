// Files of every shape as the program's input: a huge symbol file, one with a line of a
// megabyte, one with NUL bytes, and binary garbage as the S-record file. The program
// reads each without crashing or running past a buffer, in bounded memory, and goes on.
#include <algorithm>
#include <random>
#include <string>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/temp_folder.h"

namespace {

constexpr long kSmallFileBoundKb = 64 * 1024;

struct FileSession {
  explicit FileSession(const std::string& symbols) {
    folder.write("t.sym", symbols);
    VokOptions options;
    options.working_directory = folder.path();
    vok = std::make_unique<VokSession>(options);
  }
  // The value that adr shows for name.
  ::testing::AssertionResult resolves(const std::string& name, const std::string& value) {
    return fault::answers(*vok, "adr " + name + "\r", "adr " + name + " = " + value);
  }
  long peak_kb() { return fault::status_kb(vok->pid(), "VmHWM"); }
  TempFolder folder;
  std::unique_ptr<VokSession> vok;
};

TEST(FaultFiles, SymbolFileOfAMillionLines) {
  constexpr int kLines = 1000000;
  std::string symbols;
  symbols.reserve(kLines * 16);
  char line[32];
  for (int i = 0; i < kLines; ++i) {
    std::snprintf(line, sizeof line, "S%d %04X\r\n", i, i & 0xFFFF);
    symbols += line;
  }
  FileSession s(symbols);
  ASSERT_TRUE(reach_symbolic_mode(*s.vok, 120000));
  EXPECT_TRUE(s.resolves("s0", "0000"));
  EXPECT_TRUE(s.resolves("s999999", "423f"));
  EXPECT_TRUE(s.resolves("s500000+1", "A121"));
  // Every line is a record of its own; what they hold must not cost much more.
  long per_line_bytes = s.peak_kb() * 1024 / kLines;
  EXPECT_LT(per_line_bytes, 600) << "peak " << s.peak_kb() << " kB";
  std::printf("peak memory with a million symbols: %ld kB\n", s.peak_kb());
  s.vok->type("\x18");
  EXPECT_EQ(s.vok->wait_exit(60000), 0);
}

TEST(FaultFiles, SymbolFilesWithAHugeLineAndWithNulBytes) {
  const std::string kNul(1, '\0');
  struct Case {
    std::string symbols;
    const char* why;
  };
  const Case cases[] = {
      {"START 0100\r\n" + std::string(1 << 20, 'x') + " 0200\r\nGAIN 0300\r\n", "a line of 1 MB"},
      {"START 0100\r\n" + std::string(1 << 20, ' ') + "\r\nGAIN 0300\r\n", "1 MB of blanks"},
      {"START 0100\r\nst" + kNul + "ep 0" + kNul + "200\r\n" + kNul + kNul + kNul + "\r\n" + kNul +
           "\r\nGAIN 0300\r\n",
       "NUL bytes"},
      {"START 0100\r\n" + kNul + "GAIN 0400 " + kNul + "\r\nGAIN 0300\r\n",
       "a NUL first on a line"},
  };
  for (const Case& c : cases) {
    FileSession s(c.symbols);
    ASSERT_TRUE(reach_symbolic_mode(*s.vok)) << c.why;
    EXPECT_TRUE(s.resolves("start", "0100")) << c.why;
    EXPECT_TRUE(s.resolves("gain", "0300")) << c.why;
    EXPECT_LT(s.peak_kb(), kSmallFileBoundKb) << c.why;
    s.vok->type("\x18");
    EXPECT_EQ(s.vok->wait_exit(), 0) << c.why;
  }
}

// What the download must send for a file: every byte as it is, CR dropped, each LF as
// CR LF, nothing from the first Ctrl-Z on.
std::string sent_for(const std::string& file) {
  std::string sent;
  for (char c : file) {
    if (c == 0x1A) break;
    if (c == '\r') continue;
    if (c == '\n') sent += '\r';
    sent += c;
  }
  return sent;
}

// Binary garbage, some 3.3 kB: every byte value but Ctrl-Z, once in order and then many
// times over at random, in lines of the lengths the sender's 255-byte pieces meet (one
// short of a piece, a whole one, one over, and one of three pieces), ending in LF and in
// CR LF, with lone CRs and LFs among the random bytes; three times round the line's
// 1000-byte transmit ring. The line carries 960 bytes a second: the size is the test's time.
std::string binary_garbage() {
  std::mt19937 random(7);
  auto any_byte = [&] {
    char c = static_cast<char>(random() & 0xFF);
    return c == 0x1A ? '\x1b' : c;  // the whole file is sent; a Ctrl-Z at the end ends it
  };
  auto line_byte = [&] {
    for (char c = any_byte();; c = any_byte())
      if (c != '\n' && c != '\r') return c;
  };
  std::string garbage;
  for (int value = 0; value < 256; ++value)
    if (value != 0x1A) garbage += static_cast<char>(value);
  const struct {
    size_t length;
    const char* end;
  } lines[] = {{254, "\n"}, {254, "\r\n"}, {255, "\n"},  {255, "\r\n"},
               {256, "\n"}, {256, "\r\n"}, {520, "\r\n"}};
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.length; ++i) garbage += line_byte();
    garbage += line.end;
  }
  for (int i = 0; i < 1024; ++i) garbage += any_byte();
  return garbage;
}

TEST(FaultFiles, BinaryGarbageAsTheSrecordFile) {
  std::string garbage = binary_garbage();
  for (int value = 0; value < 256; ++value) {
    if (value == 0x1A) continue;
    ASSERT_GE(std::count(garbage.begin(), garbage.end(), static_cast<char>(value)), 6)
        << "every byte value but Ctrl-Z, many times over: " << value;
  }
  garbage += std::string("\x1a") + "never sent";
  FileSession s("START 0100\r\n");
  s.folder.write("t.mot", garbage);
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  s.vok->type("\x14");  // CNTL_T
  std::string expected = "nobr\r\nload t\r\n" + sent_for(garbage);
  ASSERT_TRUE(
      s.vok->wait_until([&] { return s.vok->evm_received().size() >= expected.size(); }, 60000))
      << s.vok->evm_received().size() << " of " << expected.size() << " bytes\n"
      << s.vok->screen_text();
  EXPECT_TRUE(fault::takes_commands(*s.vok, 7));
  // A command that goes to the EVM: its bytes come behind everything the download put on
  // the line, so once they are here nothing of the file is still on its way.
  s.vok->type("g 1\r");
  ASSERT_TRUE(s.vok->wait_for_evm("g 0001\r\n")) << s.vok->screen_text();
  const std::string& got = s.vok->evm_received();
  size_t differ = 0;
  while (differ < expected.size() && differ < got.size() && got[differ] == expected[differ])
    ++differ;
  EXPECT_EQ(differ, expected.size())
      << "the EVM got other bytes from byte " << differ
      << " on: " << ::testing::PrintToString(got.substr(differ, 16)) << " instead of "
      << ::testing::PrintToString(expected.substr(differ, 16));
  EXPECT_EQ(s.vok->evm_received().find("never sent"), std::string::npos);
  EXPECT_LT(s.peak_kb(), kSmallFileBoundKb);
  s.vok->type("\x18");
  EXPECT_EQ(s.vok->wait_exit(), 0);
}

}  // namespace
