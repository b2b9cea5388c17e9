#include "support/fake_monitor.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string byte_line(uint16_t address, uint8_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X %02X >", address, value);
  return text;
}

uint8_t hex_byte(const std::string& text) {
  return static_cast<uint8_t>(std::strtoul(text.c_str(), nullptr, 16));
}

}  // namespace

FakeMonitor::FakeMonitor(FakeSeams& fakes) : clock_(&fakes.clock) {
  fakes.responder = [this](FakeSerialDevice& line, uint8_t byte) { line.deliver(answer(byte)); };
}

std::string FakeMonitor::answer(uint8_t byte) {
  answer_.clear();
  take(byte);
  return answer_;
}

void FakeMonitor::send(const std::string& text) {
  answer_ += text;
  if (text.find('>') != std::string::npos) transcript += "[>]";
}

bool FakeMonitor::answers() {
  if (answers_left == 0) return false;
  if (answers_left > 0) --answers_left;
  return true;
}

void FakeMonitor::take(uint8_t byte) {
  transcript += static_cast<char>(byte);
  if (clock_) last_byte_ms = clock_->now_ms();
  if (byte == '\n') return;  // the monitor ignores LF
  if (byte == '\r') return end_line();
  line_ += static_cast<char>(byte);
  bool quiet_md = !md_reply.empty() && line_.rfind("md", 0) == 0;
  if (answers_left != 0 && !quiet_md) answer_ += static_cast<char>(byte);
  if (modifying_ && byte == '.') {
    // Digits typed before the point are stored first; the point ends the mode.
    if (line_.size() > 1) memory[address_] = hex_byte(line_);
    modifying_ = false;
    line_.clear();
    if (answers()) send("\r\n>");
  }
}

void FakeMonitor::end_line() {
  std::string text = line_;
  line_.clear();
  if (!answers()) return;
  if (modifying_) {
    if (!text.empty()) memory[address_] = hex_byte(text);
    ++address_;
    send("\r\n" + byte_line(address_, memory[address_]));
    return;
  }
  command_line(text);
}

void FakeMonitor::command_line(const std::string& text) {
  std::istringstream words(text);
  std::string command, first, second;
  words >> command >> first >> second;
  if (command == "md" && !md_reply.empty()) return send(md_reply);
  std::string answer = "\r\n";
  if (command == "mm") {
    modifying_ = true;
    address_ = static_cast<uint16_t>(std::strtoul(first.c_str(), nullptr, 16));
    return send(answer + byte_line(address_, memory[address_]));
  }
  if (command == "md") {
    unsigned from = std::strtoul(first.c_str(), nullptr, 16);
    unsigned to = second.empty() ? from : std::strtoul(second.c_str(), nullptr, 16);
    for (unsigned row = from; row <= to; row += 16) {
      char field[16];
      std::snprintf(field, sizeof field, "%04X", row);
      answer += field;
      for (unsigned i = 0; i < 16; ++i) {
        std::snprintf(field, sizeof field, " %02X", memory[(row + i) & 0xFFFF]);
        answer += field;
      }
      answer += "\r\n";
    }
  }
  send(answer + ">");
}
