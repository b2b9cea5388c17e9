#include "support/fake_seams.h"

#include <algorithm>
#include <cstring>

#include "platform/break_signal.h"
#include "terminal/link/program_state.h"
#include "terminal/program_reset.h"

FakeSeams* FakeSeams::active = nullptr;

namespace {

constexpr int64_t kIdleLimitMs = 60'000;

std::unique_ptr<SerialDevice> open_fake_port(int port_number, int* code, char* name, size_t size) {
  FakeSeams* fakes = FakeSeams::active;
  snprintf(name, size, "/dev/fake%d", port_number);
  if (fakes->open_code != 0) {
    *code = fakes->open_code;
    return nullptr;
  }
  auto device = std::make_unique<FakeSerialDevice>();
  device->responder = fakes->responder;
  device->set_output_queue(fakes->output_queue);
  if (fakes->board_in_use) device->refuse_as_in_use();
  fakes->current_device = device.get();
  ++fakes->opens;
  *code = 0;
  return device;
}

}  // namespace

int FakeKeySource::take_key() {
  int code = keys_.front();
  keys_.pop_front();
  return code;
}

void FakeKeySource::type(const std::string& text) {
  for (unsigned char c : text) push(c);
}

void FakeConsole::write(int stream, const char* data, size_t length) {
  all_.append(data, length);
  (stream == 0 ? out_ : err_).append(data, length);
}

void FakeClock::pause_ms(int ms) {
  now_ += std::max(ms, 1);
  // A wait that nothing will ever end: ask the program to stop, as SIGTERM would.
  if (FakeSeams::active && FakeSeams::active->keys.left() == 0 && now_ > kIdleLimitMs * 10)
    request_termination();
}

int FakeSerialDevice::read_some(uint8_t* data, size_t length) {
  if (gone_) return -1;
  size_t n = std::min(length, incoming_.size());
  for (size_t i = 0; i < n; ++i) {
    data[i] = incoming_.front();
    incoming_.pop_front();
  }
  return static_cast<int>(n);
}

int FakeSerialDevice::write_some(const uint8_t* data, size_t length) {
  if (gone_) return -1;
  size_t n = std::min(length, write_limit_);
  if (n > 0) ++writes_;
  for (size_t i = 0; i < n; ++i) {
    sent_.push_back(static_cast<char>(data[i]));
    if (responder) responder(*this, data[i]);
  }
  return static_cast<int>(n);
}

ProgramRun FakeProgramRunner::run(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  calls.push_back({program, arguments, link_is_open != 0});
  if (during) during();
  return result;
}

FakeSeams::FakeSeams() : saved_(seams()), saved_active_(active) {
  active = this;
  reset_program_state();
  Seams& s = seams();
  s.keys = &keys;
  s.console = &console;
  s.clock = &clock;
  s.runner = &runner;
  s.open_port = open_fake_port;
}

FakeSeams::~FakeSeams() {
  reset_program_state();
  seams() = saved_;
  active = saved_active_;
}
