#include "forms/form_engine.h"

#include <cstring>
#include <string>
#include <vector>

#include "forms/form_keys.h"
#include "gtest/gtest.h"
#include "terminal/link/program_state.h"

namespace {

// What the test filter and validator saw, and how the form check answers.
std::vector<int> offered_keys;
std::vector<std::string> validated_texts;
int form_checks = 0;
int refuse_form_checks = 0;  // this many form checks refuse before one accepts

int take_key(int key) {
  offered_keys.push_back(key);
  if (key == '#') break_pending = 1;  // as if Ctrl-C came while the next key is awaited
  return 1;
}

int refuse_bad(const char* text) {
  validated_texts.push_back(text);
  return std::strcmp(text, "bad") != 0;
}

int check_form(FormField*) {
  ++form_checks;
  if (refuse_form_checks > 0) {
    --refuse_form_checks;
    return 0;
  }
  return 1;
}

struct FormUnderTest {
  FakeSeams fakes;
  char first[256] = "one";
  char second[256] = "two";
  char third[4] = "x";
  FormField fields[4] = {
      {6, 6, first, "First:", take_key, refuse_bad, nullptr, sizeof first},
      {8, 6, second, "Second:", take_key, refuse_bad, nullptr, sizeof second},
      {10, 6, third, "Third:", take_key, refuse_bad, nullptr, sizeof third},
      {0, 0, nullptr, "", nullptr, nullptr, nullptr, 0},
  };

  FormUnderTest() {
    offered_keys.clear();
    validated_texts.clear();
    form_checks = 0;
    refuse_form_checks = 0;
  }

  int run(const KeyScript& script) {
    press(fakes.keys, script);
    return run_form("Fifteen chars!!", fields, check_form);
  }
};

TEST(FormEngine, MovesEditsSavesAndAbandons) {
  struct Case {
    KeyScript keys;
    int result;
    std::string first, second, third;
    const char* why;
  };
  const Case cases[] = {
      {{kKeyF1}, 1, "one", "two", "x", "F1 at once saves the stored texts"},
      {{"n", kKeyF1}, 1, "n", "two", "x", "typing replaces the whole text"},
      {{kKeyUp, "n", kKeyF1}, 1, "n", "two", "x", "Up on the first field keeps it current"},
      {{kKeyDown, kKeyDown, kKeyDown, "n", kKeyF1},
       1,
       "n",
       "two",
       "x",
       "Down on the last field makes the first current"},
      {{CR, CR, CR, "n", kKeyF1},
       1,
       "n",
       "two",
       "x",
       "Enter on the last field makes the first current"},
      {{CR, "n", kKeyUp, kKeyUp, "m", kKeyF1},
       1,
       "m",
       "n",
       "x",
       "Up accepts and moves back, no wrap upward"},
      {{CR, kKeyF1}, 1, "one", "two", "x", "Enter without typing keeps the text"},
      {{kBackspace, kKeyF1}, 1, "one", "two", "x", "Backspace before typing does nothing"},
      {{kKeyLeft, kDelete, kKeyF1},
       1,
       "one",
       "two",
       "x",
       "Left and 0x7F before typing do nothing either"},
      {{"abc", kBackspace, CR, kKeyF1},
       1,
       "ab",
       "two",
       "x",
       "three typed, Backspace: the first two stay"},
      {{"abc", kDelete, CR, kKeyF1}, 1, "ab", "two", "x", "0x7F is Backspace too"},
      {{"abc", kKeyLeft, CR, kKeyF1}, 1, "ab", "two", "x", "Left arrow rubs out"},
      {{"ab", kBackspace, kBackspace, kBackspace, CR, kKeyF1},
       1,
       "",
       "two",
       "x",
       "rubbing out stops at the beginning; the empty text is saved"},
      {{"ab", CR, kKeyUp, CR, kKeyF1},
       1,
       "ab",
       "two",
       "x",
       "coming back and pressing Enter keeps the unsaved entry"},
      {{"ab", CR, kKeyUp, "c", kKeyF1},
       1,
       "c",
       "two",
       "x",
       "coming back and typing starts a new entry"},
      {{"bad", CR, kKeyF1},
       1,
       "one",
       "two",
       "x",
       "a refused entry puts the stored text back and stays on the field"},
      {{"bad", kKeyF1, "new", kKeyF1},
       1,
       "new",
       "two",
       "x",
       "F1 on a refused text neither saves nor closes"},
      {{"bad", kKeyUp, "n", kKeyF1}, 1, "n", "two", "x", "Up validates too"},
      {{"a", CR, "b", CR, "c", CR, ESC},
       0,
       "one",
       "two",
       "x",
       "ESC after changing every field leaves every target"},
      {{0x4D00, 0x4700, 0x5300, 0x3C00, "n", kKeyF1},
       1,
       "n",
       "two",
       "x",
       "Right, Home, Del and F2 are not typed"},
      {{'\t', 0x1A, '\n', "n", kKeyF1}, 1, "n", "two", "x", "control characters are not typed"},
      {{CR, CR, "abcdef", kKeyF1},
       1,
       "one",
       "two",
       "abc",
       "a saved text is cut to the size of its target"},
  };
  for (const Case& c : cases) {
    FormUnderTest f;
    EXPECT_EQ(f.run(c.keys), c.result) << c.why;
    EXPECT_EQ(f.first, c.first) << c.why;
    EXPECT_EQ(f.second, c.second) << c.why;
    EXPECT_EQ(f.third, c.third) << c.why;
    for (const FormField& field : f.fields) EXPECT_EQ(field.edit_copy, nullptr) << c.why;
  }
}

TEST(FormEngine, DrawsTitleRulesLabelsValuesAndFooter) {
  FormUnderTest f;
  f.run({ESC});
  ScreenModel screen = screen_of(f.fakes.console);
  const std::string rule(71, '-');
  EXPECT_EQ(screen.trimmed_row(4), std::string(31, ' ') + "Fifteen chars!!")
      << "a 15-character title starts at column 32, two rows above the first field";
  EXPECT_EQ(screen.trimmed_row(5), "   " + rule);
  EXPECT_EQ(screen.trimmed_row(6), "     First:  one");
  EXPECT_EQ(screen.trimmed_row(8), "     Second:  two");
  EXPECT_EQ(screen.trimmed_row(10), "     Third:  x");
  EXPECT_EQ(screen.trimmed_row(12), "   " + rule);
  EXPECT_EQ(screen.trimmed_row(13),
            "      Press F1 to Save the Form ------- Press ESC to Abort and Exit");
  for (int row : {1, 2, 3, 7, 9, 11, 14, 25}) EXPECT_EQ(screen.trimmed_row(row), "") << row;
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 19) << "two columns after the stored value";
}

TEST(FormEngine, AStoredValueWithControlCharactersIsShownWithStandIns) {
  FormUnderTest f;
  std::strcpy(f.first, "o\x1b[2Jne");
  f.run({"ab", ESC});
  ScreenModel screen = screen_of(f.fakes.console);
  EXPECT_EQ(screen.trimmed_row(6), "     First:  o^[[2Jne  ab")
      << "typing starts two columns after what is shown";
  EXPECT_EQ(screen.cursor_column(), 26);
  EXPECT_STREQ(f.first, "o\x1b[2Jne");
}

TEST(FormEngine, ShowsTypingBesideTheStoredValue) {
  struct Case {
    KeyScript keys;
    std::string row6;
    int cursor_column;
    const char* why;
  };
  const Case cases[] = {
      {{"abc"}, "     First:  one  abc", 22, "typed text from the entry column"},
      {{"abc", kBackspace}, "     First:  one  ab", 21, "Backspace blanks the last one"},
      {{"abcd", CR, kKeyUp, "x"},
       "     First:  one  x",
       20,
       "typing on coming back erases the accepted entry first"},
      {{"abcd", CR, kKeyUp},
       "     First:  one  abcd",
       19,
       "coming back shows the entry and starts at the entry column"},
      {{"bad", CR}, "     First:  one", 19, "a refused entry is erased"},
      {{"q", kDelete, 0x4D00},
       "     First:  one",
       19,
       "a key that is not typed leaves the cursor where it was"},
      {{"ab#", "c"},
       "     First:  one  ab#c",
       23,
       "after a Ctrl-C the wipe is repaired and typing goes on where it was"},
  };
  for (const Case& c : cases) {
    FormUnderTest f;
    f.run(c.keys);
    ScreenModel screen = screen_of(f.fakes.console);
    EXPECT_EQ(screen.trimmed_row(6), c.row6) << c.why;
    EXPECT_EQ(screen.cursor_row(), 6) << c.why;
    EXPECT_EQ(screen.cursor_column(), c.cursor_column) << c.why;
  }
}

TEST(FormEngine, CtrlCWhileWaitingIsClearedAndTheKeyStillCounts) {
  FormUnderTest f;
  EXPECT_EQ(f.run({"ab#", "c", CR, kKeyF1}), 1);
  EXPECT_EQ(break_pending, 0);
  EXPECT_STREQ(f.first, "ab#c");
  EXPECT_NE(f.fakes.console.text().find("\x1b[6;19H" + std::string(14, ' ') + "\x1b[6;19H"),
            std::string::npos)
      << "14 spaces from the entry column";
}

TEST(FormEngine, NoExtendedOrControlKeyReachesTheFilter) {
  FormUnderTest f;
  f.run({0x4D00, 0x4700, 0x4F00, 0x5200, 0x5300, 0x4900, 0x5100, 0x3C00, 0x4400, '\t', 0x01, 0x0300,
         "a", 0x7F, 0x80, 0x9B, 0xE9, "~", kKeyF1});
  // Only printable characters are typed and echoed: 0x9B is CSI on an 8-bit terminal,
  // and a byte above 0x7E may begin a sequence that eats what follows.
  EXPECT_EQ(offered_keys, (std::vector<int>{'a', '~'}));
}

TEST(FormEngine, TypingBeyond79CharactersRingsTheBellAndStoresNothing) {
  FormUnderTest f;
  EXPECT_EQ(f.run({std::string(81, 'k').c_str(), CR, kKeyF1}), 1);
  EXPECT_EQ(std::string(f.first), std::string(79, 'k'));
  EXPECT_EQ(screen_of(f.fakes.console).bells(), 2);
}

TEST(FormEngine, ValidatorsSeeTheFieldTextAndF1ValidatesOnlyTheCurrentField) {
  FormUnderTest f;
  f.run({CR, "new", CR, kKeyUp, kKeyF1});
  EXPECT_EQ(validated_texts, (std::vector<std::string>{"one", "new", "x", "new"}));
}

TEST(FormEngine, ARefusedFormCheckDrawsTheFormAgainFromTheTargets) {
  FormUnderTest f;
  refuse_form_checks = 1;
  EXPECT_EQ(f.run({"n", kKeyF1, kKeyF1}), 1);
  EXPECT_EQ(form_checks, 2);
  EXPECT_STREQ(f.first, "one") << "the entry typed before the refused check is dropped";
  const std::string& text = f.fakes.console.text();
  EXPECT_NE(text.find("Fifteen chars!!"), text.rfind("Fifteen chars!!"));
}

TEST(FormEngine, ALongTargetIsKeptWholeUnlessRetyped) {
  const std::string path(200, 'p');
  {
    FormUnderTest f;
    std::strcpy(f.first, path.c_str());
    EXPECT_EQ(f.run({CR, kKeyUp, kKeyF1}), 1);
    EXPECT_EQ(f.first, path) << "saved whole, although a working copy holds 79 characters";
    EXPECT_EQ(validated_texts.front(), path) << "validated whole";
  }
  FormUnderTest retyped;
  std::strcpy(retyped.first, path.c_str());
  EXPECT_EQ(retyped.run({"short", kKeyF1}), 1);
  EXPECT_STREQ(retyped.first, "short");
}

TEST(FormEngine, EndsWithEscWhenTheProgramIsAskedToStop) {
  FormUnderTest f;
  // No more keys: the fake clock runs on until the program is asked to end, and the key
  // read then answers ESC.
  EXPECT_EQ(f.run({"abc"}), 0);
  EXPECT_STREQ(f.first, "one");
}

}  // namespace
