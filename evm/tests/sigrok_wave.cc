/*
 * Runs sigrok-cli through a shell and turns its text output into values that tests can compare.
 * One path has a dump rewritten as VCD and picks out one signal's change stamps and the time unit;
 * another has the SPI decoder run and joins its annotations into one line. Both, and the check
 * that the tool is there, get their text from the same pipe helper, which doesn't report the exit
 * status.
 */
#include "sigrok_wave.h"

#include <cstdio>
#include <sstream>
#include <utility>

namespace evm::testing {
namespace {

// What a command writes on its standard output; empty when it cannot be run.
std::string output_of(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  pclose(pipe);
  return out;
}

// "$timescale 100 ns $end" as microseconds.
double unit_in_us(std::istringstream& words) {
  double count = 0;
  std::string unit;
  words >> count >> unit;
  static constexpr std::pair<const char*, double> kUnits[] = {
      {"s", 1e6}, {"ms", 1e3}, {"us", 1}, {"ns", 1e-3}, {"ps", 1e-6}, {"fs", 1e-9}};
  for (const auto& [name, scale] : kUnits) {
    if (unit == name) return count * scale;
  }
  // An unknown unit gives 0, which turns every span into 0 us.
  return 0;
}

}  // namespace

Wave wave_through_sigrok(const std::string& path, const std::string& signal) {
  Wave wave;
  const std::string dump = output_of("sigrok-cli -I vcd -i '" + path + "' -O vcd 2>/dev/null");
  std::istringstream lines(dump);
  std::string line;
  std::string id;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "$timescale") {
      wave.unit_us = unit_in_us(words);
    } else if (word == "$var") {
      std::string type, width, code, name;
      words >> type >> width >> code >> name;
      // The dump's value changes carry the short code, not the name, so the $var lines must come
      // before the stamps.
      if (name == signal) id = code;
    } else if (!word.empty() && word[0] == '#') {
      wave.last_stamp = std::stoull(word.substr(1));
      for (std::string value; words >> value;) {
        // A value is its level followed by the code: with id "!", "#2080 0!" records 2080. Stamp 0
        // is left out because it gives the starting level, not a change.
        if (value.substr(1) == id && wave.last_stamp != 0) wave.changes.push_back(wave.last_stamp);
      }
    }
  }
  return wave;
}

bool have_sigrok() {
  // popen succeeds even when the shell can't find the program, so the version text is what
  // decides.
  return output_of("sigrok-cli --version 2>/dev/null").find("sigrok-cli") != std::string::npos;
}

std::string spi_decoded(const std::string& path, const std::string& options,
                        const std::string& annotation) {
  const std::string out =
      output_of("sigrok-cli -I vcd -i '" + path + "' -P spi:clk=PD4:mosi=PD3:miso=PD2" + options +
                " -A spi=" + annotation + " 2>&1");
  // Each line loses what precedes its first ": ", so "spi-1: A5" then "spi-1: 3C" give "A5 3C".
  // Error output is merged in, so a failed run's message shows in the result.
  std::string bytes;
  std::istringstream text(out);
  for (std::string one; std::getline(text, one);) {
    const size_t colon = one.find(": ");
    bytes +=
        (bytes.empty() ? "" : " ") + (colon == std::string::npos ? one : one.substr(colon + 2));
  }
  return bytes;
}

}  // namespace evm::testing
