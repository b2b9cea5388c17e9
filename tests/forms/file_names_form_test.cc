#include "forms/file_names_form.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/file_name_fields.h"
#include "forms/file_names_screen.h"
#include "forms/form_keys.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"
#include "symbolic/test_symbols.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"

namespace {

struct FileNamesFormRun {
  FakeSeams fakes;
  TempFolder folder{TempFolder::kWorkInIt};

  FileNamesFormRun() { folder.write("t.sym", "main 0100\n"); }
  ~FileNamesFormRun() { release_test_symbols(); }

  void run(const KeyScript& keys) {
    press(fakes.keys, keys);
    file_names_form();
  }
  ScreenModel screen(const std::string& marker = "") const {
    return screen_of(fakes.console, marker);
  }
};

TEST(FileNamesForm, DrawsEveryLineWhereItBelongs) {
  FileNamesFormRun f;
  f.run({ESC});
  ScreenModel screen = f.screen();
  const std::vector<std::string> form = initial_file_names_form_rows();
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(screen.trimmed_row(row), "") << "row " << row;
  for (int row = 4; row <= 15; ++row)
    EXPECT_EQ(screen.trimmed_row(row), form[row - 4]) << "row " << row;
  EXPECT_EQ(screen.text_at(6, 39, 5), "t.mot") << "stored values stand at column 39";
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 46) << "a 5-character load name: typing starts at 46";
}

TEST(FileNamesForm, LabelsAre31CharactersEndingInColonAndTwoSpaces) {
  for (int i = 0; i < 4; ++i) {
    const std::string label = file_name_fields[i].label;
    EXPECT_EQ(label.size(), 31u) << label;
    EXPECT_EQ(label.substr(28), ":  ") << label;
  }
  EXPECT_EQ(file_name_fields[4].target, nullptr);
}

TEST(FileNamesForm, SavesOnF1AndKeepsEverythingOnEsc) {
  struct Case {
    KeyScript keys;
    std::string load, browse, format;
    const char* why;
  };
  const Case cases[] = {
      {{"new.mot", kKeyF1}, "new.mot", "t.sym", "A", "F1 in the first field saves it"},
      {{"a.mot", CR, "b.txt", CR, CR, "M", ESC},
       "t.mot",
       "t.sym",
       "A",
       "ESC leaves all four buffers"},
      {{CR, CR, CR, "M", CR, kKeyF1}, "t.mot", "t.sym", "M", "M in the format field"},
      {{CR, CR, CR, "m", kKeyF1}, "t.mot", "t.sym", "m", "m passes and is saved in lower case"},
      {{CR, CR, CR, "MA", CR, kKeyF1},
       "t.mot",
       "t.sym",
       "A",
       "two letters are refused and the stored letter comes back"},
      {{CR, CR, CR, "xz9M", kKeyF1},
       "t.mot",
       "t.sym",
       "M",
       "other keys are not typed into the format field"},
      {{CR, CR, CR, "a", kBackspace, kKeyF1}, "t.mot", "t.sym", "", "an empty format passes"},
      {{CR, "gone.txt", kKeyF1}, "t.mot", "gone.txt", "A", "a browse name is taken as typed"},
  };
  for (const Case& c : cases) {
    FileNamesFormRun f;
    const std::string symbols = symbol_file_name;
    f.run(c.keys);
    EXPECT_EQ(load_file_name, c.load) << c.why;
    EXPECT_EQ(browse_file_name, c.browse) << c.why;
    EXPECT_EQ(symbol_file_name, symbols) << c.why << ": the symbol name is kept unvisited";
    EXPECT_EQ(symbol_format, c.format) << c.why;
    EXPECT_EQ(f.fakes.console.text().find("Strike any key"), std::string::npos) << c.why;
  }
}

TEST(FileNamesForm, FormatFieldIgnoresOtherKeysWithoutMovingTheCursor) {
  FileNamesFormRun f;
  f.run({CR, CR, CR, "x", ESC});
  ScreenModel screen = f.screen();
  EXPECT_EQ(screen.trimmed_row(12), "     Avocet or Motorola (A or M ):    A");
}

TEST(FileNamesForm, RefusesASymbolFileThatCannotBeOpened) {
  FileNamesFormRun f;
  const std::string stored = symbol_file_name;
  const std::string message = "Symbol File (nofile.sym) not found.  -- Strike any key.";
  f.run({CR, CR, "nofile.sym", CR, 'k', kKeyF1});
  ScreenModel during = f.screen(message);
  EXPECT_EQ(during.trimmed_row(25), message) << "the message stands on row 25";
  ScreenModel after = f.screen();
  EXPECT_EQ(after.row(25).find("Symbol File"), std::string::npos) << "blanked after the key";
  EXPECT_EQ(after.trimmed_row(10), "     Name of Symbol File         :    " + stored)
      << "the entry is erased";
  EXPECT_EQ(symbol_file_name, stored);
}

TEST(FileNamesForm, RefusesAFolderOrAFifoAsTheSymbolReaderWould) {
  for (const char* name : {"folder.sym", "fifo.sym"}) {
    FileNamesFormRun f;
    std::filesystem::create_directory("folder.sym");
    ASSERT_EQ(mkfifo("fifo.sym", 0600), 0);
    f.run({CR, CR, name, CR, 'k', kKeyF1});
    EXPECT_NE(f.fakes.console.text().find(std::string("Symbol File (") + name +
                                          ") is not a file that can be read."),
              std::string::npos)
        << name;
    EXPECT_STREQ(symbol_file_name, "t.sym") << name;
  }
}

TEST(FileNamesForm, AcceptsAnyFileThatOpens) {
  FileNamesFormRun f;
  f.folder.write("notes.txt", "not a symbol file\n");
  f.run({CR, CR, "notes.txt", CR, kKeyF1});
  EXPECT_STREQ(symbol_file_name, "notes.txt");
}

TEST(FileNamesForm, RebuildsTheSymbolTableWhateverTheFormReturned) {
  for (int key : {kKeyF1, ESC}) {
    FileNamesFormRun f;
    EXPECT_EQ(symbol_table, nullptr);
    f.run({key});
    ASSERT_NE(symbol_table, nullptr) << key;
    SymbolRecord wanted = {"main", ""};
    void** slot = tree_find(symbol_table, &wanted);
    ASSERT_NE(slot, nullptr) << key;
    EXPECT_STREQ(static_cast<SymbolRecord*>(*slot)->value, "0100");
  }
}

TEST(FileNamesForm, Callbacks) {
  struct Case {
    int key;
    int format_letter;
  };
  const Case keys[] = {{'a', 1}, {'A', 1}, {'m', 1},    {'M', 1},   {'b', 0},
                       {'1', 0}, {' ', 0}, {0x4D00, 0}, {0x6100, 0}};
  for (const Case& c : keys) {
    EXPECT_EQ(is_format_letter(c.key), c.format_letter) << c.key;
    EXPECT_EQ(accept_any_key(c.key), 1) << c.key;
  }
  EXPECT_EQ(is_single_char(""), 1);
  EXPECT_EQ(is_single_char("M"), 1);
  EXPECT_EQ(is_single_char("MA"), 0);
  EXPECT_EQ(accept_any_text(""), 1);
  EXPECT_EQ(accept_form(file_name_fields), 1);
}

}  // namespace
