#include "symbols/symbol_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/break_signal.h"
#include "platform/seams.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "symbols/symbol_table.h"
#include "symbols/tree_checker.h"
#include "terminal/link/program_state.h"

namespace {

using Symbols = std::vector<std::pair<std::string, std::string>>;

constexpr char kNoRecord[] = "(no record)";

struct SymbolFileTest : ::testing::Test {
  // Every symbol in name order, after checking the tree.
  Symbols table() {
    Symbols result;
    if (!symbol_table) return result;
    EXPECT_EQ(check_tree(symbol_table).error, "");
    for (void** slot = tree_next(symbol_table, nullptr); slot;
         slot = tree_next(symbol_table, slot)) {
      auto* record = static_cast<SymbolRecord*>(*slot);
      result.emplace_back(record->name, record->value);
    }
    return result;
  }

  // Loads `bytes` as the symbol file in the given format.
  Symbols load(const std::string& bytes, const char* format = "A") {
    std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s",
                  folder.write("t.sym", bytes).c_str());
    std::snprintf(symbol_format, sizeof symbol_format, "%s", format);
    symbols_reload();
    return table();
  }

  struct FileCase {
    std::string bytes;
    Symbols expected;
    const char* why;
  };
  // Loads each case's file in the format; no symbol line must leave no table at all.
  template <size_t N>
  void expect_loads(const FileCase (&cases)[N], const char* format) {
    for (const FileCase& c : cases) {
      EXPECT_EQ(load(c.bytes, format), c.expected) << c.why;
      if (c.expected.empty()) {
        EXPECT_EQ(symbol_table, nullptr) << c.why;
      }
    }
  }

  FakeSeams fakes;
  TempFolder folder;
};

TEST_F(SymbolFileTest, CutsOneLineIntoANameAndAValue) {
  struct Case {
    std::string line;
    std::string name, value;  // name kNoRecord: the line makes no record
    const char* why;
  };
  const std::string long_name(100, 'N');
  const Case cases[] = {
      {"START 0100\n", "start", "0100", "name, one space, value"},
      {"Loop  01A4  start of the loop\n", "loop", "01a4", "further columns are ignored"},
      {" \t \tinit 0200\n", "init", "0200", "leading spaces and tabs are skipped"},
      {"tbl \t 0300\n", "tbl", "0300", "spaces and tabs before the value are skipped"},
      {"name \n", "name", "", "name, one space, newline: empty value"},
      {"name\n", "name", "", "no space after the name: empty value"},
      {"name 12", "name", "12", "a last line without a newline"},
      {"name", "name", "", "a lone name without a newline"},
      {"tab\t0400\n", "tab\t0400", "", "only a space ends a name, a tab does not"},
      {"x 12\t34 5\n", "x", "12\t34", "only a space or the newline ends a value"},
      {"v XYZ\n", "v", "xyz", "values are lower-cased, not checked"},
      {long_name + " 0500\n", std::string(79, 'n'), "0500", "a name is cut at 79 characters"},
      {"w 0123456789abcdef0123\n", "w", "0123456789abcdef0", "a value is cut at 17"},
      {"\n", kNoRecord, "", "an empty line"},
      {"", kNoRecord, "", "an empty text"},
      {" \t \n", kNoRecord, "", "a line of blanks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Symbols expected;
    if (c.name != kNoRecord) expected.emplace_back(c.name, c.value);
    EXPECT_EQ(load(c.line), expected) << "a file of that one line";
    if (c.name == kNoRecord) {
      EXPECT_EQ(symbol_table, nullptr) << "no table without a symbol";
    }
  }
}

TEST_F(SymbolFileTest, TheFirstLineWithANameWins) {
  EXPECT_EQ(load("Main 0200\nMAIN 0300\nmain 0400\n"), (Symbols{{"main", "0200"}}));
}

TEST_F(SymbolFileTest, AvocetFilesAsDosWritesThem) {
  const FileCase cases[] = {
      {"START 0100\r\nLoop  01A4  again\r\n",
       {{"loop", "01a4"}, {"start", "0100"}},
       "CR LF line ends"},
      {"st\rart 01\r00\r\n", {{"start", "0100"}}, "a CR never reaches a record"},
      {"a 0001\n\x1a"
       "b 0002\n",
       {{"a", "0001"}},
       "Ctrl-Z ends the file"},
      {"a 0001\nb 0002", {{"a", "0001"}, {"b", "0002"}}, "a last line without a newline"},
      {"a 0001\n\n  \nb 0002\n", {{"a", "0001"}, {"b", "0002"}}, "empty lines are skipped"},
      {"first 0001" + std::string(245, ' ') + "second 0002\n",
       {{"first", "0001"}, {"second", "0002"}},
       "past 255 characters the rest of a line is read as a line of its own"},
      {"", {}, "an empty file"},
  };
  expect_loads(cases, "A");
}

TEST_F(SymbolFileTest, MotorolaSymbolsAreTheSectionBetweenFormFeeds) {
  const FileCase cases[] = {
      {"listing 0001\n\fSTART 0100\nLOOP 0104\n",
       {{"loop", "0104"}, {"start", "0100"}},
       "lines before the first form feed are ignored; the rest of that line is a symbol"},
      {"\fa 0001\nb 0002\n\fc 0003\nd 0004\n\fe 0005\n",
       {{"a", "0001"}, {"b", "0002"}},
       "the next line that begins with a form feed ends the reading"},
      {"x 1\n\f\nA 0010\r\nB 0020\r\n\f\n",
       {{"a", "0010"}, {"b", "0020"}},
       "a lone form feed begins the section and gives no symbol"},
      {"a 0001\nb \f0002\n", {}, "a form feed inside a line delimits nothing"},
      {"a 0001\n\x1a\fb 0002\n", {}, "Ctrl-Z ends the file before the section"},
      {"\fa 0001\n\x1a"
       "b 0002\n",
       {{"a", "0001"}},
       "Ctrl-Z ends the section"},
      {"", {}, "an empty file"},
  };
  expect_loads(cases, "M");
}

TEST_F(SymbolFileTest, OnlyMSelectsTheMotorolaFormat) {
  const std::string bytes = "pre 0001\n\fsym 0002\n";
  struct Case {
    const char* format;
    bool motorola;
  };
  const Case cases[] = {{"M", true},  {"m", true},  {"A", false}, {"a", false},
                        {"x", false}, {" ", false}, {"", false}};
  for (const Case& c : cases) {
    Symbols symbols = load(bytes, c.format);
    bool has_pre = !symbols.empty() && symbols.back().first == "pre";
    EXPECT_EQ(has_pre, !c.motorola) << "format '" << c.format << "'";
    EXPECT_EQ(symbols.front().first, c.motorola ? "sym" : "\fsym") << "format '" << c.format << "'";
  }
}

TEST_F(SymbolFileTest, AMissingFileShowsTheFailureScreenEachTime) {
  std::string missing = folder.path() + "/none.sym";
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", missing.c_str());
  const std::string screen = "\x1b[2J\x1b[4;4H\x1b[4;20HSymbol File (" + missing +
                             ") not found.\x1b[6;20HChange File Form to valid symbol file." +
                             "\n\nStrike any key when ready\n";
  for (int attempt = 0; attempt < 2; ++attempt) {
    fakes.console.clear();
    fakes.keys.type("x");
    symbols_reload();
    EXPECT_EQ(fakes.console.text(), screen) << "attempt " << attempt;
    EXPECT_EQ(fakes.keys.left(), 0u) << "the screen waits for a key";
    EXPECT_EQ(symbol_table, nullptr);
  }
}

TEST_F(SymbolFileTest, OnlyARegularFileServesAsTheSymbolFile) {
  std::string fifo = folder.file("fifo.sym");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {folder.path(), fifo, std::string("/dev/zero")}) {
    fakes.console.clear();
    std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", name.c_str());
    fakes.keys.type("x");
    symbols_load();  // a FIFO is never waited on, /dev/zero never read
    EXPECT_NE(
        fakes.console.text().find("Symbol File (" + name + ") is not a file that can be read."),
        std::string::npos)
        << name << ": " << fakes.console.text();
    EXPECT_EQ(fakes.keys.left(), 0u) << name;
    EXPECT_EQ(symbol_table, nullptr) << name;
  }
}

TEST_F(SymbolFileTest, ALoadWithoutAFileKeepsTheTableAndAReloadReplacesIt) {
  EXPECT_EQ(load("old 0001\n"), (Symbols{{"old", "0001"}}));

  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s/none.sym", folder.path().c_str());
  fakes.keys.type("x");
  symbols_load();
  EXPECT_EQ(table(), (Symbols{{"old", "0001"}})) << "a failed load leaves the table as it was";

  EXPECT_EQ(load("new 0002\n"), (Symbols{{"new", "0002"}})) << "a reload starts afresh";
  EXPECT_EQ(fakes.console.text().find("not found.", fakes.console.text().find("not found.") + 1),
            std::string::npos)
      << "the failure screen only for the missing file";
}

TEST_F(SymbolFileTest, TheMotorolaExampleGivesItsSymbolPageOnly) {
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s",
                VOK_SOURCE_DIR "/examples/t_motorola.sym");
  std::strcpy(symbol_format, "M");
  symbols_reload();
  EXPECT_EQ(table(), (Symbols{{"copy", "0103"},
                              {"count", "0088"},
                              {"done", "0119"},
                              {"double", "011c"},
                              {"loop", "010f"},
                              {"onehalf", "0129"},
                              {"result", "0084"},
                              {"start", "0100"},
                              {"value", "0080"}}))
      << "the symbols of the demo program, from the page between the form feeds";
  Symbols motorola = table();

  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", VOK_SOURCE_DIR "/examples/t.sym");
  std::strcpy(symbol_format, "A");
  symbols_reload();
  EXPECT_EQ(table(), motorola) << "the Avocet file of the same program gives the same table";
  EXPECT_EQ(fakes.console.text(), "") << "no failure screen";
}

TEST_F(SymbolFileTest, MotorolaReadingWithoutAnOpenFileDoesNothing) {
  read_motorola_symbols();
  EXPECT_EQ(symbol_table, nullptr);
}

// Keys from nobody; Ctrl-C is struck once the load has looked at the keyboard `after`
// times (it looks once per line).
struct BreakAfter : KeySource {
  explicit BreakAfter(int after) : left(after) {}
  bool key_available() override {
    if (--left == 0) break_pending = 1;
    return false;
  }
  int take_key() override { return 0; }
  int left;
};

std::string numbered_symbols(int count) {
  std::string text;
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "S%d %04X\n", i, i & 0xFFFF);
    text += line;
  }
  return text;
}

TEST_F(SymbolFileTest, CtrlCStopsALoadAndOneLineSaysWhatItHolds) {
  BreakAfter keys(101);
  KeySource* saved = seams().keys;
  seams().keys = &keys;
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s",
                folder.write("t.sym", numbered_symbols(5000)).c_str());
  symbols_reload();
  seams().keys = saved;
  EXPECT_EQ(table().size(), 100u) << "the symbols read before the break stay";
  EXPECT_EQ(break_pending, 0) << "the break has been acted on";
  EXPECT_NE(fakes.console.text().find("Symbol File (" + std::string(symbol_file_name) +
                                      ") stopped: 100 symbols loaded."),
            std::string::npos)
      << fakes.console.text();
}

TEST_F(SymbolFileTest, ATerminationRequestStopsALoadWithoutAWord) {
  request_termination();
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s",
                folder.write("t.sym", numbered_symbols(100)).c_str());
  symbols_reload();
  EXPECT_EQ(symbol_table, nullptr);
  EXPECT_EQ(fakes.console.text(), "") << "nobody is asked for a key";
}

TEST_F(SymbolFileTest, AHugeSparseFileIsCutAfter32Megabytes) {
  std::string path = folder.write("t.sym", "START 0100\n");
  ASSERT_EQ(truncate(path.c_str(), int64_t{64} << 30), 0) << "64 GB of holes after the line";
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", path.c_str());
  fakes.keys.type("x");
  symbols_reload();
  EXPECT_EQ(table(), (Symbols{{"start", "0100"}}));
  EXPECT_NE(fakes.console.text().find(") cut after 32 MB: 1 symbol loaded."), std::string::npos)
      << fakes.console.text();
  EXPECT_EQ(fakes.keys.left(), 0u) << "the line waits for a key";
}

}  // namespace
