#include "support/shell_command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

std::string run_shell_command(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(("{ " + command + "\n} 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return output;
  }
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

bool on_path(const std::string& program) {
  int status = 0;
  run_shell_command("command -v " + shell_quoted(program) + " >/dev/null", &status);
  return status == 0;
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
