// The options that only print: --help, -h and --version write to standard output, end
// with status 0 and serve nothing, wherever they stand on the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Runs evmsim with arguments (a shell's words) and returns its standard output; status
// gets its exit status.
std::string run_evmsim(const std::string& arguments, int* status) {
  std::string output;
  FILE* pipe = popen(("'" EVMSIM_BINARY "' " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

TEST(Evmsim, InformationOptionsPrintAndEndWithoutServing) {
  struct Case {
    const char* arguments;
    std::string output_begins;
  };
  const Case cases[] = {
      {"--version", "evmsim " EVMSIM_VERSION "\n"},
      {"--help", "usage: evmsim "},
      {"-h", "usage: evmsim "},
      {"--baud 0 --version --link /nonexistent/folder/evm", "evmsim " EVMSIM_VERSION "\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string output = run_evmsim(c.arguments, &status);
    EXPECT_EQ(status, 0) << c.arguments;
    EXPECT_EQ(output.substr(0, c.output_begins.size()), c.output_begins) << c.arguments;
  }
  int status = -1;
  const std::string usage = run_evmsim("--help", &status);
  for (const char* option : {"--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option << " in the usage";
  }
  EXPECT_EQ(run_evmsim("--version", &status), "evmsim " EVMSIM_VERSION "\n") << "one line only";
}

}  // namespace
