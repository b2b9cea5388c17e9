#include "monitor/monitor.h"

#include <algorithm>

namespace evm {

namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;
// A trace stops queueing register lines while this much output is still waiting, so that
// a long trace neither floods memory nor outlives an abort.
constexpr size_t kRunBacklog = 512;
constexpr uint32_t kRunSlice = 100000;
constexpr uint32_t kTraceSlice = 8;
// The longest record line a load takes: a count of $FF is 4 + 2 * 255 + 2 characters.
constexpr size_t kRecordLength = 520;

}  // namespace

void Monitor::receive(uint8_t byte, Clock::time_point now) {
  switch (state_) {
    case State::kRunning:
      // Any byte but a line end aborts a run; the byte itself is dropped.
      if (byte != '\r' && byte != '\n') {
        run_.abort(out_);
        prompt();
      }
      return;
    case State::kLoading:
      receive_load_byte(byte, now);
      return;
    case State::kLoadError:
      last_byte_time_ = now;
      return;
    case State::kCommand:
    case State::kSubMode:
      receive_line_byte(byte);
      return;
  }
}

void Monitor::receive_line_byte(uint8_t byte) {
  if (byte == '\n') return;
  if (byte == '\r') {
    end_of_line();
    return;
  }
  if (byte == kBackspace || byte == kDelete) {
    if (!line_.empty()) {
      line_.pop_back();
      out_ += "\b \b";
    }
    return;
  }
  if (state_ == State::kSubMode && byte == '.') {
    end_of_sub_mode_by_dot();
    return;
  }
  // '>' is never echoed: the prompt is the only place it is sent.
  if (byte < 0x20 || byte > 0x7E || byte == '>' || line_.size() >= kLineLength) return;
  line_ += static_cast<char>(byte);
  out_ += static_cast<char>(byte);
}

void Monitor::end_of_line() {
  out_ += "\r\n";
  const std::string text = std::move(line_);
  line_.clear();
  if (state_ == State::kCommand) {
    execute(text);
    return;
  }
  switch (sub_mode_->take(text)) {
    case SubMode::Take::kNext:
      out_ += sub_mode_->prompt();
      return;
    case SubMode::Take::kIllegal:
      send_line("ILLEGAL OPERAND");
      break;
    case SubMode::Take::kEnd:
      break;
  }
  prompt();
}

// A '.' ends the mode, after storing what was typed before it.
void Monitor::end_of_sub_mode_by_dot() {
  const std::string text = std::move(line_);
  line_.clear();
  const bool rejected = !text.empty() && sub_mode_->take(text) == SubMode::Take::kIllegal;
  out_ += "\r\n";
  if (rejected) send_line("ILLEGAL OPERAND");
  prompt();
}

void Monitor::receive_load_byte(uint8_t byte, Clock::time_point now) {
  out_ += static_cast<char>(byte);
  if (byte == '\n') return;
  if (byte != '\r') {
    if (load_line_.size() >= kRecordLength) {
      load_error(now);
      return;
    }
    load_line_ += static_cast<char>(byte);
    return;
  }
  std::string_view record = load_line_;
  while (!record.empty() && record.back() == ' ') record.remove_suffix(1);
  if (record.empty()) return;
  const SrecordLoader::Status status = loader_->take_line(record);
  load_line_.clear();
  if (load_refused(status)) {
    load_error(now);
  } else if (status == SrecordLoader::Status::kDone) {
    if (loader_->start()) {
      Registers regs = cpu_.registers();
      regs.pc = *loader_->start();
      cpu_.set_registers(regs);
    }
    // The record's CR came back as it was; the prompt needs a line of its own.
    out_ += "\r\n";
    prompt();
  }
}

void Monitor::load_error(Clock::time_point now) {
  out_ += "\r\n";
  send_line("LOAD ERROR - RETRY");
  load_line_.clear();
  state_ = State::kLoadError;
  last_byte_time_ = now;
}

std::optional<Monitor::Clock::time_point> Monitor::deadline() const {
  if (state_ != State::kLoadError) return std::nullopt;
  return last_byte_time_ + kLoadQuietTime;
}

void Monitor::on_time(Clock::time_point now) {
  if (state_ == State::kLoadError && now >= last_byte_time_ + kLoadQuietTime) prompt();
}

bool Monitor::wants_to_run() const {
  return state_ == State::kRunning && out_.size() - sent_ < kRunBacklog;
}

void Monitor::run_slice(uint64_t cycle_limit) {
  if (state_ != State::kRunning) return;
  run_.run_slice(run_.tracing() ? kTraceSlice : kRunSlice, cycle_limit, out_);
  if (!run_.active()) prompt();
}

void Monitor::drop_line() {
  out_.clear();
  sent_ = 0;
  if (state_ == State::kCommand || state_ == State::kSubMode) line_.clear();
}

void Monitor::consume_output(size_t count) {
  sent_ = std::min(sent_ + count, out_.size());
  if (sent_ == out_.size()) {
    out_.clear();
    sent_ = 0;
  } else if (sent_ > 4096) {
    out_.erase(0, sent_);
    sent_ = 0;
  }
}

void Monitor::execute(std::string_view text) {
  Args words;
  for (size_t at = 0; at < text.size();) {
    const size_t begin = text.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  if (words.empty()) {
    prompt();
    return;
  }
  std::string name(words.front());
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const std::span<const Command> table = commands();
  const auto command = std::lower_bound(
      table.begin(), table.end(), name,
      [](const Command& entry, const std::string& wanted) { return entry.name < wanted; });
  if (command == table.end() || command->name != name) {
    send_line("ILLEGAL COMMAND");
    prompt();
    return;
  }
  words.erase(words.begin());
  (this->*(command->handler))(words);
  if (state_ == State::kCommand) prompt();
}

void Monitor::send_line(std::string_view text) {
  out_ += text;
  out_ += "\r\n";
}

// Every path here has just ended a line with CR LF, so the prompt starts the next one.
void Monitor::prompt() {
  out_ += '>';
  state_ = State::kCommand;
  sub_mode_.reset();
  loader_.reset();
}

void Monitor::begin_sub_mode(SubModeKind kind, uint16_t address) {
  sub_mode_.emplace(kind, address, bus_, cpu_);
  state_ = State::kSubMode;
  out_ += sub_mode_->prompt();
}

void Monitor::begin_run() { state_ = State::kRunning; }

}  // namespace evm
