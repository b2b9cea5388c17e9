#include "support/batch_board.h"

#include "support/example_files.h"

BatchBoard::BatchBoard(std::vector<std::string> board_options)
    : board(folder.path(), std::move(board_options)) {
  for (const char* name : {"t.mot", "t.sym", "vok.prf", "t.vok"}) {
    folder.write(name, example_file(name));
  }
}

DetachedOptions BatchBoard::run(std::vector<std::string> files, std::vector<std::string> options) {
  DetachedOptions o;
  o.arguments = std::move(options);
  o.arguments.push_back("--batch");
  o.arguments.insert(o.arguments.end(), files.begin(), files.end());
  o.arguments.push_back(board.link());
  o.working_directory = folder.path();
  return o;
}

std::string last_line(const std::string& text) {
  size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  size_t start = text.rfind('\n', end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}
