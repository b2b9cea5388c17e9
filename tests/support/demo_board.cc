#include "support/demo_board.h"

#include "support/example_files.h"
#include "support/help_lines.h"
#include "support/text_count.h"

namespace {

const std::string& with_files(const TempFolder& folder,
                              const std::function<void(const TempFolder&)>& put_files) {
  put_files(folder);
  return folder.path();
}

}  // namespace

bool prompts_after(const std::string& text, const std::string& after, char prompt, int count) {
  size_t at = text.find(after);
  if (at == std::string::npos) return false;
  for (at += after.size(); count > 0; --count, ++at) {
    at = text.find(prompt, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

std::string without_crs(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return out;
}

BoardUnderVok::BoardUnderVok(const std::function<void(const TempFolder&)>& put_files)
    : board(with_files(folder, put_files), {"--baud", "9600", "--load", folder.file("t.mot")}) {}

::testing::AssertionResult BoardUnderVok::start_tapped_only(std::vector<std::string> arguments) {
  if (!board.ready()) return ::testing::AssertionFailure() << "no board";
  VokOptions o;
  o.working_directory = folder.path();
  o.arguments = std::move(arguments);
  vok = std::make_unique<VokSession>(o);
  tap = std::make_unique<BoardTap>(*vok, board.link());
  if (!tap->ready()) return ::testing::AssertionFailure() << "no tap";
  return ::testing::AssertionSuccess();
}

bool BoardUnderVok::wrote_times(const std::string& text, int n, int timeout_ms) {
  return vok->wait_until([&] { return count_of(vok->output(), text) >= n; }, timeout_ms);
}

bool BoardUnderVok::wrote(const std::string& text, int timeout_ms) {
  return vok->wait_until([&] { return without_crs(vok->output()).find(text) != std::string::npos; },
                         timeout_ms);
}

int BoardUnderVok::end() {
  vok->type("\x18");
  return vok->wait_exit();
}

DemoBoard::DemoBoard(const std::string& settings)
    : BoardUnderVok([&](const TempFolder& files) {
        for (const char* name : {"t.mot", "t.sym"}) files.write(name, example_file(name));
        if (!settings.empty()) files.write("vok.prf", settings);
      }) {}

::testing::AssertionResult DemoBoard::start() {
  if (!board.ready()) return ::testing::AssertionFailure() << "no board";
  VokOptions o = options_on_port(folder.path(), board.link());
  o.arguments = {"--sym"};
  vok = std::make_unique<VokSession>(o);
  return at_prompt();
}

::testing::AssertionResult DemoBoard::start_tapped() {
  ::testing::AssertionResult tapped = start_tapped_only({"--sym"});
  return tapped ? at_prompt() : tapped;
}

::testing::AssertionResult DemoBoard::at_prompt() {
  if (!vok->wait_for_text(kSymbolicModeHelpLine) ||
      !vok->wait_until([&] { return prompts_after(vok->output(), kHelpScreenLastLine, '$', 2); }))
    return ::testing::AssertionFailure() << vok->screen_text();
  return ::testing::AssertionSuccess();
}

ListingBoard::ListingBoard(const std::string& load_file)
    : BoardUnderVok([&](const TempFolder& files) {
        for (const char* name : {"t.sym", "t.rst", "t.asm"}) files.write(name, example_file(name));
        files.write("t.mot", load_file.empty() ? example_file("t.mot") : load_file);
        files.write("vok.prf", kSettings);
      }) {}

::testing::AssertionResult ListingBoard::at_prompt() {
  if (!vok->wait_for_text(kSymbolicModeHelpLine, 10000) || !vok->wait_for_text("$"))
    return ::testing::AssertionFailure() << vok->screen_text();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ListingBoard::breakpoints_sent() {
  vok->type("br\r");
  if (!vok->wait_for_text("Break Point Table")) return ::testing::AssertionFailure() << "no form";
  vok->type("\x1bOP");
  if (!vok->wait_for_text("BR 010F", 10000))
    return ::testing::AssertionFailure() << vok->screen_text();
  return ::testing::AssertionSuccess();
}
