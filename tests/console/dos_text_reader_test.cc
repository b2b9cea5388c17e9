#include "console/dos_text_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// The lines a reader gives for a file, each piece as read into a buffer of `size`.
std::vector<std::string> read_all(const std::string& path, size_t size = 256) {
  DosTextReader reader;
  std::vector<std::string> lines;
  if (!reader.open(path.c_str())) return {"(cannot open)"};
  std::vector<char> line(size);
  while (reader.read_line(line.data(), size)) lines.push_back(line.data());
  return lines;
}

// The same rules written the plain way, a byte at a time, to check the reader against.
std::vector<std::string> reference_lines(const std::string& bytes, size_t size) {
  std::vector<std::string> lines;
  std::string piece;
  for (char c : bytes) {
    if (c == 0x1A) break;
    if (c == '\r') continue;
    piece += c;
    if (c == '\n' || piece.size() == size - 1) {
      lines.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) lines.push_back(piece);
  return lines;
}

TEST(DosTextReaderTest, LinesAsADosProgramReadsThem) {
  struct Case {
    std::string bytes;
    std::vector<std::string> expected;
    const char* why;
  };
  const std::string long_line(300, 'x');
  const Case cases[] = {
      {"", {}, "an empty file has no lines"},
      {"a\nb\n", {"a\n", "b\n"}, "each line keeps its newline"},
      {"a\r\nb\r\n", {"a\n", "b\n"}, "CR LF line ends read as newlines"},
      {"st\rart 01\r\r00\n", {"start 0100\n"}, "a CR anywhere is dropped"},
      {"a\nb\x1a"
       "c\nd\n",
       {"a\n", "b"},
       "Ctrl-Z ends the file, even mid-line"},
      {"\x1a"
       "a\n",
       {},
       "Ctrl-Z at the start: nothing"},
      {"last", {"last"}, "a last line without a newline"},
      {"\n\n", {"\n", "\n"}, "empty lines"},
      {"\r\r", {}, "nothing but CRs: no line"},
      {long_line + "\n",
       {std::string(255, 'x'), std::string(45, 'x') + "\n"},
       "a longer line comes in pieces of 255"},
      {std::string(255, 'y') + "\n",
       {std::string(255, 'y'), "\n"},
       "255 characters fill the buffer; the newline comes as a piece of its own"},
      {std::string(254, 'z') + "\n", {std::string(254, 'z') + "\n"}, "254 and a newline fit"},
      {std::string(300, '\r') + "a\n", {"a\n"}, "dropped CRs take no room"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(folder.write("t.txt", c.bytes)), c.expected) << c.why;
  }
}

TEST(DosTextReaderTest, AgreesWithThePlainRulesAcrossBufferRefills) {
  // Files far larger than the read buffer, with lines of every length and CRs
  // everywhere, so that lines, CRs and the 255 cut fall on buffer boundaries.
  std::mt19937 generator(7);
  const char alphabet[] = "abc \t\r\r\n\n\n\f";
  TempFolder folder;
  for (int round = 0; round < 2; ++round) {
    std::string bytes;
    while (bytes.size() < 150'000) {
      int length = std::uniform_int_distribution<int>(0, 600)(generator);
      for (int i = 0; i < length; ++i) bytes += alphabet[generator() % (sizeof alphabet - 1)];
      bytes += "\r\n";
    }
    if (round == 1)
      bytes +=
          "\x1a"
          "after the end\n";
    for (size_t size : {size_t{2}, size_t{17}, size_t{256}}) {
      SCOPED_TRACE(size);
      EXPECT_EQ(read_all(folder.write("big.txt", bytes), size), reference_lines(bytes, size));
    }
  }
}

TEST(DosTextReaderTest, MissingFilesAndFoldersDoNotOpen) {
  TempFolder folder;
  DosTextReader reader;
  EXPECT_FALSE(reader.open((folder.path() + "/none.sym").c_str()));
  EXPECT_FALSE(reader.open(folder.path().c_str())) << "a folder cannot be read as a file";
  char line[8];
  EXPECT_FALSE(reader.read_line(line, sizeof line));
  EXPECT_STREQ(line, "");
}

}  // namespace
