// The demo program (examples/t.mot) loaded into the simulated board at 9600 baud, its
// files in a folder of the test's, and vok on the board: the fixtures of the end-to-end
// tests that run the debugger's commands against the real evmsim.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/board_tap.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/temp_folder.h"

// True when text holds `after` and, after its first showing, count of the prompt character.
bool prompts_after(const std::string& text, const std::string& after, char prompt, int count);
// text with its CRs left out.
std::string without_crs(const std::string& text);

// What both boards share: the folder, the board started on its t.mot once put_files
// has written the folder's files, and vok's session, the tap and the waits on its output.
struct BoardUnderVok {
  explicit BoardUnderVok(const std::function<void(const TempFolder&)>& put_files);
  // vok with arguments on a port of the test's, every byte passed on to and from the
  // board and kept.
  ::testing::AssertionResult start_tapped_only(std::vector<std::string> arguments);
  bool wrote_times(const std::string& text, int n, int timeout_ms = 10000);
  // What vok wrote, its CRs left out: the lines of one command's output stay together
  // there, whatever the board's prompts and the echo of keys typed ahead did around them.
  bool wrote(const std::string& text, int timeout_ms = 10000);
  // CNTL_X, and vok's exit status.
  int end();
  TempFolder folder;
  EvmsimRunner board;
  std::unique_ptr<VokSession> vok;
  std::unique_ptr<BoardTap> tap;
};

// The program and its symbols (t.mot, t.sym), and vok.prf when settings are given.
struct DemoBoard : BoardUnderVok {
  explicit DemoBoard(const std::string& settings = "");
  // vok --sym on the board's link, at its prompt.
  ::testing::AssertionResult start();
  // vok --sym through the tap (start_tapped_only), then at the prompt.
  ::testing::AssertionResult start_tapped();
  // The help screen, then the board's prompts for the CR and the CR LF that open the mode.
  ::testing::AssertionResult at_prompt();
};

// The program's symbols, listing and source (t.sym, t.rst, t.asm), the S-records loaded
// (load_file: the demo's own when empty), and settings that load them, read the symbols
// and set a breakpoint at LOOP.
struct ListingBoard : BoardUnderVok {
  static constexpr char kSettings[] =
      "Data File for VOK - Zavex, Inc.\r\nload,t.mot\r\nsymbols,t.sym,A\r\nbreak,loop,010f,1\r\n";
  explicit ListingBoard(const std::string& load_file = "");
  // vok through the tap (the prompt not waited for).
  ::testing::AssertionResult start(std::vector<std::string> arguments = {"--sym"}) {
    return start_tapped_only(std::move(arguments));
  }
  // The help screen, then the board's prompt.
  ::testing::AssertionResult at_prompt();
  // The table goes to the board (F1 in its form).
  ::testing::AssertionResult breakpoints_sent();
};
