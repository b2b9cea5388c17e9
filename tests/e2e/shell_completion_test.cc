// The bash completion of vok and evmsim (completion/vok.bash), as bash runs it: the
// function that `complete -p` names is called with the words, COMP_LINE and COMP_POINT
// that bash gives it for a line typed up to the cursor, and what it leaves in COMPREPLY
// is compared with what the user should be offered.
#include <glob.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace {

using Offers = std::set<std::string>;

const std::string kCompletionFile = VOK_SOURCE_DIR "/completion/vok.bash";

// Sources the completion file into a bash without start-up files, splits the line as
// bash does for completion (at blanks, and at ':' and '=', each of which is a word of its
// own), calls the function that `complete -p` names for the command, and prints each
// offer on a line of its own. $1 the completion file, $2 the line, $3 shell options.
constexpr char kDriver[] = R"(
source "$1" || exit 3
line=$2
eval "$3"
words=()
rest=$line
while [[ -n $rest ]]; do
  if [[ $rest =~ ^[[:space:]]+ ]]; then
    rest=${rest:${#BASH_REMATCH[0]}}
    [[ -z $rest ]] && words+=('')
  elif [[ $rest =~ ^[:=] ]]; then
    words+=("${BASH_REMATCH[0]}")
    rest=${rest:1}
    [[ -z $rest ]] && words+=('')
  else
    [[ $rest =~ ^[^[:space:]:=]+ ]]
    words+=("${BASH_REMATCH[0]}")
    rest=${rest:${#BASH_REMATCH[0]}}
  fi
done
spec=$(complete -p "${words[0]}") || exit 4
[[ $spec =~ -F\ ([^ ]+) ]] || exit 5
COMP_WORDS=("${words[@]}")
COMP_CWORD=$((${#words[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMPREPLY=()
"${BASH_REMATCH[1]}" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
for offer in "${COMPREPLY[@]}"; do printf '%s\n' "$offer"; done
)";

// What bash offers for line (typed up to the cursor) in folder.
Offers offers_for(const TempFolder& folder, const std::string& line,
                  const std::string& shell_options = "") {
  const std::string driver = folder.write(".driver.sh", kDriver);
  int status = -1;
  const std::string output =
      run_shell_command("cd " + shell_quoted(folder.path()) + " && bash --norc --noprofile " +
                            shell_quoted(driver) + " " + shell_quoted(kCompletionFile) + " " +
                            shell_quoted(line) + " " + shell_quoted(shell_options),
                        &status);
  EXPECT_EQ(status, 0) << line << ": " << output;
  Offers offers;
  std::istringstream lines(output);
  for (std::string offer; std::getline(lines, offer);) offers.insert(offer);
  return offers;
}

Offers present(const char* pattern) {
  Offers paths;
  glob_t found;
  if (glob(pattern, 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) paths.insert(found.gl_pathv[i]);
  }
  globfree(&found);
  return paths;
}

std::string listed(const Offers& offers) {
  std::string text;
  for (const std::string& offer : offers) text += " <" + offer + ">";
  return text;
}

// A folder as a user of vok has one: evm, a link to a pseudo-terminal as evmsim --link
// makes it, beside a plain file, a link to that file, a folder, and batch and log files.
class CompletionFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ready());
    std::filesystem::create_symlink(board_.slave_path(), folder_.file("evm"));
    folder_.write("eplain", "not a terminal\n");
    std::filesystem::create_symlink("eplain", folder_.file("elink"));
    std::filesystem::create_directory(folder_.file("examples"));
    std::filesystem::create_directory(folder_.file("sub"));
    std::filesystem::create_symlink(board_.slave_path(), folder_.file("sub/board"));
    folder_.write("sub/notes", "");
    folder_.write("suite.vok", "rd\n");
    folder_.write("second.vok", "rd\n");
    folder_.write("session.txt", "");
    folder_.write("pin[s].vok", "rd\n");
    folder_.write("t.mot", "S9030100FB\r\n");
  }

  PseudoTerminal board_;
  TempFolder folder_;
};

TEST_F(CompletionFolder, CompleteNamesTheFunctionOfEachProgram) {
  int status = -1;
  const std::string specs = run_shell_command(
      "bash --norc --noprofile -c 'source " + kCompletionFile + " && complete -p vok evmsim'",
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(specs, "complete -F _vok vok\ncomplete -F _evmsim evmsim\n");
}

TEST_F(CompletionFolder, OffersWhatTheWordBeforeTheCursorCanBe) {
  struct Case {
    std::string line;
    Offers wanted;
    const char* why;
  };
  const Case cases[] = {
      {"vok --b", {"--batch"}, "an option"},
      {"vok --k", {"--keep-going"}, "an option with a hyphen in it"},
      {"vok --",
       {"--help", "--version", "--batch", "--keep-going", "--log", "--junit", "--sym", "--coverage",
        "--listing", "--lcov", "--cobertura", "--profile", "--test-name", "--dap"},
       "every long option"},
      {"vok e", {"evm"}, "the link to a terminal, not the file, the link to it or the folder"},
      {"vok /dev/ttyS", present("/dev/ttyS*"), "the machine's own serial ports"},
      {"vok /dev/ttyUSB", present("/dev/ttyUSB*"), "USB adapters, if any"},
      {"vok /dev/serial/by-id/", present("/dev/serial/by-id/*"), "stable names, if any"},
      {"vok sub/", {"sub/board"}, "a link to a terminal in another folder"},
      {"vok su", {"sub"}, "a folder, when nothing else begins so"},
      {"vok tc", {"tcp:"}, "a serial server"},
      {"vok tcp:lab", {}, "a host name is not guessed"},
      {"vok --batch s",
       {"suite.vok", "second.vok", "sub"},
       "batch files and folders, not the text file"},
      {"vok --batch suite.vok se", {"second.vok"}, "a second batch file"},
      {"vok --batch p", {"pin[s].vok"}, "a name that is also a pattern, taken as it is"},
      {"vok --log s", {"suite.vok", "second.vok", "session.txt", "sub"}, "any file for the log"},
      {"vok --log=ses", {"session.txt"}, "the value joined by '='"},
      {"vok --junit ex", {"examples"}, "a folder to write the report in"},
      {"evmsim --l", {"--link", "--load"}, "evmsim's options"},
      {"evmsim --s",
       {"--stimulus", "--sci", "--sci-tcp", "--spi", "--spi-tcp"},
       "the firmware options"},
      {"evmsim --map ", {"c8", "c8a", "705c8a"}, "the parts' memory maps"},
      {"evmsim --load t", {"t.mot"}, "the S-record file"},
      {"evmsim --trace s", {"suite.vok", "second.vok", "session.txt", "sub"}, "the trace file"},
      {"evmsim --baud 96", {"9600"}, "a baud rate"},
      {"evmsim --tcp ", {}, "an address is not guessed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offers_for(folder_, c.line), c.wanted)
        << c.line << " (" << c.why << "): offered" << listed(offers_for(folder_, c.line));
    // Shell options users set in their .bashrc change nothing.
    EXPECT_EQ(offers_for(folder_, c.line, "shopt -s failglob nullglob extglob; set -u"), c.wanted)
        << c.line << " with failglob, nullglob, extglob and set -u";
  }
}

TEST_F(CompletionFolder, ThePortOffersComPortsDevicesTheServerAndTerminalLinks) {
  Offers wanted = {"1", "2", "tcp:", "evm"};
  for (const char* pattern :
       {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/serial/by-id/*"}) {
    wanted.merge(present(pattern));
  }
  EXPECT_EQ(offers_for(folder_, "vok "), wanted) << listed(offers_for(folder_, "vok "));
  EXPECT_EQ(offers_for(folder_, "vok --log session.txt "), wanted) << "after an option's value";
}

// An interactive bash on a terminal, where readline cuts the words and Tab completes:
// what the line holds after Tab, and that a blank follows a whole word but not tcp: or
// a folder.
TEST_F(CompletionFolder, TabCompletesTheLineInAnInteractiveBash) {
  struct Case {
    const char* typed;
    std::string line_after_tab;  // the screen's row, without trailing blanks
    bool blank_after;            // the cursor stands after a blank
  };
  const Case cases[] = {
      {"vok --b", "$ vok --batch", true}, {"vok e", "$ vok evm", true},
      {"vok tc", "$ vok tcp:", false},    {"vok --batch sui", "$ vok --batch suite.vok", true},
      {"vok su", "$ vok sub/", false},    {"evmsim --lo", "$ evmsim --load", true},
  };
  for (const Case& c : cases) {
    VokOptions options;
    options.program = "/bin/bash";
    options.arguments = {"--norc", "--noprofile", "-i"};
    options.evm_port = false;
    options.working_directory = folder_.path();
    options.environment["PS1"] = "$ ";
    options.environment["INPUTRC"] = "/dev/null";
    VokSession bash(options);
    bash.type("source " + kCompletionFile + "; clear\r");
    ASSERT_TRUE(bash.wait_until([&] { return bash.screen_row(1) == "$"; })) << bash.screen_text();
    bash.type(std::string(c.typed) + "\t");
    EXPECT_TRUE(bash.wait_until([&] { return bash.screen_row(1) == c.line_after_tab; }))
        << c.typed << ":\n"
        << bash.screen_text();
    EXPECT_EQ(bash.cursor_column(), static_cast<int>(c.line_after_tab.size()) + 1 + c.blank_after)
        << c.typed;
    bash.type(
        "\x15"
        "exit\r");  // Ctrl-U empties the line
    EXPECT_EQ(bash.wait_exit(), 0) << c.typed;
  }
}

// A new option of a program's usage that the completion does not know fails here.
TEST_F(CompletionFolder, EveryOptionOfEachProgramsUsageIsOffered) {
  for (const char* program : {VOK_BINARY, EVMSIM_BINARY}) {
    int status = -1;
    const std::string usage = run_shell_command(shell_quoted(program) + " --help", &status);
    ASSERT_EQ(status, 0) << program;
    const std::string name = std::filesystem::path(program).filename();
    const Offers offered = offers_for(folder_, name + " -");
    std::istringstream words(usage);
    size_t options = 0;
    for (std::string word; words >> word;) {
      word = word.substr(0, word.find_first_of(",=[)"));
      if (word.size() < 2 || word[0] != '-' || word.back() == '-') continue;
      if (word.find_first_not_of("-abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
      ++options;
      EXPECT_TRUE(offered.count(word)) << name << " " << word << " is not offered";
    }
    EXPECT_GE(options, 3u) << name << ": options read from the usage";
  }
}

}  // namespace
