#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/breakpoint_form.h"
#include "forms/breakpoint_rows.h"
#include "forms/breakpoint_table.h"
#include "forms/file_names_form.h"
#include "forms/form_keys.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"
#include "symbolic/test_symbols.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"
#include "terminal/program_reset.h"

namespace {

const std::string kHeader = "Data File for VOK - Zavex, Inc.\r\n";
const std::string kInitialFile = kHeader + "load,t.mot\r\nbrouse,t.sym\r\nsymbols,t.sym,A\r\n";

// Everything the settings file carries.
struct Settings {
  std::string load, browse, symbols, format;
  std::vector<Row> rows;  // all 15
  bool operator==(const Settings&) const = default;
};

Settings current_settings() {
  Settings settings{load_file_name, browse_file_name, symbol_file_name, symbol_format, {}};
  for (int i = 0; i < kBreakpointRows; ++i) {
    const BreakpointEntry& entry = breakpoint_table[i];
    settings.rows.push_back({entry.expression, entry.address_text, entry.on_off});
  }
  return settings;
}

// Fresh settings in a directory of the test's own.
struct SettingsRun {
  FakeSeams fakes;
  TempFolder directory{TempFolder::kWorkInIt};

  std::string saved_file() const { return directory.read("vok.prf"); }
  // Loads `bytes` as vok.prf into initial settings.
  Settings load(const std::string& bytes) {
    reset_program_state();
    directory.write("vok.prf", bytes);
    settings_load();
    return current_settings();
  }
  static std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST(SettingsFile, InitialSettingsWriteFourLines) {
  SettingsRun f;
  ASSERT_TRUE(f.directory.ready());
  settings_save();
  EXPECT_EQ(f.saved_file(), kInitialFile);
  EXPECT_EQ(f.files(), std::vector<std::string>{"vok.prf"}) << "no temporary file is left";
  EXPECT_EQ(f.fakes.console.text(), "");
}

TEST(SettingsFile, WritesFilledRowsInTableOrderAndReadsThemIntoTheFirstRows) {
  SettingsRun f;
  std::strcpy(load_file_name, "prog.s19");
  std::strcpy(symbol_format, "M");
  set_row(1, "main", "01ff", "1");
  set_row(3, "", "0300", "1");  // not filled: not written
  set_row(4, "data+7b", "00FB", "0");
  settings_save();
  EXPECT_EQ(f.saved_file(), kHeader +
                                "load,prog.s19\r\nbrouse,t.sym\r\nsymbols,t.sym,M\r\n"
                                "break,main,01ff,1\r\nbreak,data+7b,00FB,0\r\n");
  Settings loaded = f.load(f.saved_file());
  EXPECT_EQ(loaded.load, "prog.s19");
  EXPECT_EQ(loaded.format, "M");
  EXPECT_EQ(loaded.rows[0], (Row{"main", "01ff", "1"}));
  EXPECT_EQ(loaded.rows[1], (Row{"data+7b", "00FB", "0"}));
  EXPECT_EQ(loaded.rows[2], (Row{"", "XXXX", "0"}));
}

TEST(SettingsFile, ReadsLinesByTheirRules) {
  SettingsRun f;
  reset_program_state();
  const Settings initial = current_settings();
  struct Case {
    std::string file;
    std::string load, browse, symbols, format;
    std::vector<Row> rows;  // the first rows expected; the rest stay initial
    const char* why;
  };
  const std::string h = kHeader;
  const Row e = {"", "XXXX", "0"};
  const std::string long_load(244, 'l');
  const Case cases[] = {
      {h + "load,a.mot\r\nbrouse,b.txt\r\nsymbols,c.sym,M\r\n",
       "a.mot",
       "b.txt",
       "c.sym",
       "M",
       {},
       "every line"},
      {"Data File for VOK - Zavex, Inc. \r\nload,a.mot\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "a header with a trailing blank: nothing is taken"},
      {"load,a.mot\r\n", "t.mot", "t.sym", "t.sym", "A", {}, "no header: nothing is taken"},
      {"", "t.mot", "t.sym", "t.sym", "A", {}, "an empty file"},
      {"Data File for VOK - Zavex, Inc.",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "a header without its line end differs"},
      {"Data File for VOK - Zavex, Inc.\nload,a.mot\n",
       "a.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "LF alone ends a line as well"},
      {h + "lo\rad,a.m\rot\r\n", "a.mot", "t.sym", "t.sym", "A", {}, "a CR anywhere is dropped"},
      {h + "load,a.mot\r\n\x1a"
           "brouse,b.txt\r\n",
       "a.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "Ctrl-Z ends the file"},
      {h + "load,a\x1a.mot\r\n", "a", "t.sym", "t.sym", "A", {}, "even within a line"},
      {h + "brouse,b.txt\r\nload,a.mot",
       "a.mot",
       "b.txt",
       "t.sym",
       "A",
       {},
       "any order; a last line without its line end is used"},
      {h + "load,\r\n", "", "t.sym", "t.sym", "A", {}, "nothing after the comma: empty"},
      {h + "load,a,b c\r\n",
       "a,b c",
       "t.sym",
       "t.sym",
       "A",
       {},
       "the load value is the rest of the line"},
      {h + "Brouse,x\r\nbrowse,y\r\nbrouse ,z\r\nLOAD,w\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "keys are compared exactly"},
      {h + "no comma here\r\nload,a.mot\r\n",
       "a.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "a line without a comma is skipped, the next one used"},
      {h + "symbols,x.sym,Motorola\r\n",
       "t.mot",
       "t.sym",
       "x.sym",
       "M",
       {},
       "one letter after the second comma"},
      {h + "symbols,x.sym,\r\n",
       "t.mot",
       "t.sym",
       "x.sym",
       "",
       {},
       "nothing after the second comma: an empty format (Avocet)"},
      {h + "symbols,x.sym\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {},
       "a symbols line with one comma is skipped"},
      {h + "break,main,01ff,1\r\nbreak,data,0080,0junk\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{"main", "01ff", "1"}, {"data", "0080", "0"}},
       "break lines fill rows in file order"},
      {h + "break,main,01ff\r\nbreak,data\r\nbreak,x,0001,1\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{"x", "0001", "1"}, e},
       "break lines with fewer than three commas are skipped"},
      {h + "break,ma\tin,0100,1\r\nbreak,x,01\x1b"
           "b,1\r\nbreak,y,0002,1\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{"y", "0002", "1"}, e},
       "a break line with a control character is skipped: it would stand unseen"},
      {h + "break,main,01ff,\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{"main", "01ff", ""}},
       "nothing after the third comma: an empty mark"},
      {h + "break,MAIN ,??? 1,1\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{"MAIN ", "??? 1", "1"}},
       "values are taken as they stand"},
      {h + "break," + std::string(200, 'e') + ",0100,1\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{std::string(127, 'e'), "0100", "1"}},
       "an expression is cut at 127 characters"},
      {h + "break,main,123456789,1\r\n",
       "t.mot",
       "t.sym",
       "t.sym",
       "A",
       {{"main", "1234567", "1"}},
       "an address is cut at 7 characters"},
      {h + "load," + long_load + "tail,x\r\n",
       long_load,
       "t.sym",
       "t.sym",
       "A",
       {},
       "a line over 249 characters comes in pieces, each a line of its own"},
      {h + "load," + long_load + "brouse,b.txt\r\n",
       long_load,
       "b.txt",
       "t.sym",
       "A",
       {},
       "the second piece is read by its own key"},
  };
  for (const Case& c : cases) {
    Settings loaded = f.load(c.file);
    Settings expected = initial;
    expected.load = c.load;
    expected.browse = c.browse;
    expected.symbols = c.symbols;
    expected.format = c.format;
    for (size_t i = 0; i < c.rows.size(); ++i) expected.rows[i] = c.rows[i];
    EXPECT_EQ(loaded, expected) << c.why;
  }
}

TEST(SettingsFile, TakesFifteenBreakLinesAndIgnoresTheSixteenth) {
  SettingsRun f;
  std::string file = kHeader;
  for (int i = 0; i < 16; ++i) file += "break,row" + std::to_string(i) + ",0001,0\r\n";
  file += "load,after.mot\r\n";
  Settings loaded = f.load(file);
  for (int i = 0; i < kBreakpointRows; ++i)
    EXPECT_EQ(loaded.rows[i].expression, "row" + std::to_string(i));
  EXPECT_EQ(loaded.load, "after.mot") << "lines after the sixteenth are still used";

  // A second load starts again at the first row.
  loaded = f.load(kHeader + "break,again,0002,1\r\n");
  EXPECT_EQ(loaded.rows[0], (Row{"again", "0002", "1"}));
}

TEST(SettingsFile, NoFileLeavesTheInitialSettings) {
  SettingsRun f;
  settings_load();
  reset_program_state();
  Settings initial = current_settings();
  settings_load();
  EXPECT_EQ(current_settings(), initial);
}

TEST(SettingsFile, OnlyARegularFileIsReadAndAFolderInTheWayIsReported) {
  SettingsRun f;
  ASSERT_EQ(mkfifo("vok.prf", 0600), 0);
  reset_program_state();
  Settings initial = current_settings();
  settings_load();  // a FIFO is never waited on
  EXPECT_EQ(current_settings(), initial);
  ASSERT_EQ(::unlink("vok.prf"), 0);

  ASSERT_TRUE(std::filesystem::create_directory("vok.prf"));
  int error = 0;
  EXPECT_FALSE(settings_save(&error)) << "the settings are not kept";
  EXPECT_EQ(error, EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory("vok.prf"));
  EXPECT_EQ(f.files(), std::vector<std::string>{"vok.prf"}) << "no temporary file is left";
  std::filesystem::remove("vok.prf");
  EXPECT_TRUE(settings_save(&error));
}

TEST(SettingsFile, AnEmptyFormatIsWrittenAndReadBackUnchanged) {
  SettingsRun f;
  f.load(kHeader + "symbols,x.sym,\r\n");
  settings_save();
  EXPECT_EQ(f.saved_file(), kHeader + "load,t.mot\r\nbrouse,t.sym\r\nsymbols,x.sym,\r\n")
      << "no line break is carried into the file";
}

TEST(SettingsFile, KeepsThePermissionsOfTheOldFile) {
  SettingsRun f;
  f.directory.write("vok.prf", kInitialFile);
  ::chmod("vok.prf", 0640);
  std::strcpy(load_file_name, "changed.mot");
  settings_save();
  struct stat saved;
  ASSERT_EQ(::stat("vok.prf", &saved), 0);
  EXPECT_EQ(saved.st_mode & 0777, 0640u);
  EXPECT_NE(f.saved_file().find("load,changed.mot\r\n"), std::string::npos);
}

// The forms change the settings, the save writes them, and a later load reads them back.
TEST(SettingsFile, RoundTripThroughTheForms) {
  SettingsRun f;
  f.directory.write("t.sym", "main 01ff\r\ndata 80\r\n");
  f.directory.write("prog.sym", "main 01ff\r\ndata 80\r\n");
  press(f.fakes.keys, {"prog.s19", CR, "notes.txt", CR, "prog.sym", CR, "M", kKeyF1});
  file_names_form();
  release_test_symbols();
  TestSymbols symbols{{{"main", "01ff"}, {"data", "80"}}};
  link_open();
  press(f.fakes.keys, {kKeyDown, "MAIN+1", CNTL_T, kKeyDown, kKeyDown, "data", kKeyF1});
  breakpoint_form();
  settings_save();
  EXPECT_EQ(f.saved_file(), kHeader +
                                "load,prog.s19\r\nbrouse,notes.txt\r\nsymbols,prog.sym,M\r\n"
                                "break,main+1,0200,1\r\nbreak,data,0080,0\r\n");
  Settings before = current_settings();
  Settings loaded = f.load(f.saved_file());
  // The rows come back packed into the first rows.
  EXPECT_EQ(loaded.load, before.load);
  EXPECT_EQ(loaded.browse, before.browse);
  EXPECT_EQ(loaded.symbols, before.symbols);
  EXPECT_EQ(loaded.format, before.format);
  EXPECT_EQ(loaded.rows[0], before.rows[1]);
  EXPECT_EQ(loaded.rows[1], before.rows[3]);
  settings_save();
  Settings again = f.load(f.saved_file());
  EXPECT_EQ(again, loaded) << "a second round changes nothing";
}

}  // namespace
