#include "peripherals/stimulus.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "core/shown_word.h"
#include "peripherals/pins.h"

namespace evm {

namespace {

// Past this a time is surely a typing error: about 290 years at 2 MHz.
constexpr uint64_t kMaxTime = uint64_t{1} << 54;

bool can_drive(unsigned index) { return index != pin::kTcmp; }

bool is_reset(std::string_view word) {
  if (word.size() != 5) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if ((word[i] | 0x20) != "reset"[i]) return false;
  }
  return true;
}

std::optional<uint64_t> number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() ||
      value > kMaxTime) {
    return std::nullopt;
  }
  return value;
}

// The time word in cycles, or an error text.
std::optional<uint64_t> time_of(std::string_view word, unsigned clock_hz, std::string* error) {
  const bool micro = word.size() > 2 && word.substr(word.size() - 2) == "us";
  const std::optional<uint64_t> value = number(micro ? word.substr(0, word.size() - 2) : word);
  if (!value) {
    *error = "bad time " + shown_word(word) + " (bus cycles, or microseconds ending in us)";
    return std::nullopt;
  }
  if (!micro) return *value;
  return *value / 1000000 * clock_hz + *value % 1000000 * clock_hz / 1000000;
}

// One line's change, or an error text.
bool parse_line(const std::string& line, unsigned clock_hz, uint64_t previous, StimulusEvent* event,
                std::string* error) {
  std::istringstream words(line);
  std::string time_word, pin_word, level_word, extra;
  words >> time_word >> pin_word >> level_word;
  const bool reset = is_reset(pin_word);
  if (reset ? !level_word.empty() : (level_word.empty() || (words >> extra))) {
    *error = reset ? "expected TIME reset" : "expected TIME PIN LEVEL";
    return false;
  }
  const bool relative = time_word[0] == '+';
  const std::optional<uint64_t> time =
      time_of(std::string_view(time_word).substr(relative ? 1 : 0), clock_hz, error);
  if (!time) return false;
  const uint64_t cycle = relative ? previous + *time : *time;
  if (cycle < previous) {
    *error = "time " + shown_word(time_word) + " is before the line above";
    return false;
  }
  if (reset) {
    *event = {cycle, pin::kReset, false};
    return true;
  }
  const std::optional<unsigned> index = pin_named(pin_word);
  if (!index || !can_drive(*index)) {
    *error = "no input pin " + shown_word(pin_word) +
             " (PA0-PA7, PB0-PB7, PC0-PC7, PD0-PD5, PD7, IRQ, TCAP)";
    return false;
  }
  if (level_word != "0" && level_word != "1") {
    *error = "bad level " + shown_word(level_word) + " (0 or 1)";
    return false;
  }
  *event = {cycle, *index, level_word == "1"};
  return true;
}

}  // namespace

bool parse_stimulus(std::string_view text, unsigned clock_hz, std::vector<StimulusEvent>* events,
                    std::string* error) {
  events->clear();
  std::istringstream lines{std::string(text)};
  std::string line;
  uint64_t previous = 0;
  for (unsigned number_of_line = 1; std::getline(lines, line); ++number_of_line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    StimulusEvent event{};
    std::string reason;
    if (!parse_line(line, clock_hz, previous, &event, &reason)) {
      *error = "line " + std::to_string(number_of_line) + ": " + reason;
      events->clear();
      return false;
    }
    events->push_back(event);
    previous = event.cycle;
  }
  return true;
}

}  // namespace evm
