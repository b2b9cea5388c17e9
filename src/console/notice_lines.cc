#include "console/notice_lines.h"

#include <vector>

#include "console/console_output.h"
#include "console/unattended.h"

namespace {

struct NoticeLinesState {
  std::vector<std::string> kept;
};

NoticeLinesState state;

void write_line(const std::string& text) {
  console_put_char('\n');
  console_write(text.c_str(), text.size());
}

}  // namespace

void post_notice_line(const std::string& text) {
  if (console_unattended()) {
    write_line(text);
    return;
  }
  state.kept.push_back(text);
}

void write_notice_lines(bool line_after) {
  if (state.kept.empty()) return;
  for (const std::string& text : state.kept) write_line(text);
  if (line_after) console_put_char('\n');
  state.kept.clear();
  console_flush();
}

void reset_notice_lines() { state = NoticeLinesState{}; }
