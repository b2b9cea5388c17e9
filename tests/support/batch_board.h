// vok --batch against the simulated board, as a CI job runs it: a folder with the demo's
// files and evmsim on a link in it.
#pragma once

#include <string>
#include <vector>

#include "support/detached_process.h"
#include "support/evmsim_runner.h"
#include "support/temp_folder.h"

struct BatchBoard {
  explicit BatchBoard(std::vector<std::string> board_options = {});
  // vok OPTIONS --batch FILE... on the board, in the folder.
  DetachedOptions run(std::vector<std::string> files, std::vector<std::string> options = {});
  TempFolder folder;
  EvmsimRunner board;
};

// The last line of text, without its line end.
std::string last_line(const std::string& text);
