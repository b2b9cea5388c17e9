#include <errno.h>
#include <poll.h>

#include "platform/break_signal.h"
#include "platform/port_opening.h"
#include "platform/tcp_serial_device.h"

namespace {

class FinishedOpening : public PortOpening {
 public:
  FinishedOpening(std::unique_ptr<SerialDevice> device, int code)
      : device_(std::move(device)), code_(code) {}
  bool step() override { return true; }
  std::unique_ptr<SerialDevice> take() override { return std::move(device_); }
  int code() const override { return code_; }
  WaitDescriptor wait_on() const override { return {}; }
  int due_in_ms() const override { return 0; }

 private:
  std::unique_ptr<SerialDevice> device_;
  int code_;
};

}  // namespace

std::unique_ptr<PortOpening> finished_opening(std::unique_ptr<SerialDevice> device, int code) {
  return std::make_unique<FinishedOpening>(std::move(device), device ? kSerialOpened : code);
}

std::unique_ptr<SerialDevice> finish_opening(PortOpening& opening, int* code) {
  while (!opening.step()) {
    // Only a signal cuts the opening short: standard input at its end (vok </dev/null)
    // leaves a bounded opening to finish with its own code.
    if (termination_signalled()) {
      *code = kSerialNoAnswer;
      return nullptr;
    }
    WaitDescriptor what = opening.wait_on();
    struct pollfd p = {what.fd, what.events, 0};
    poll(&p, what.fd >= 0 ? 1 : 0, opening.due_in_ms());  // EINTR: looked at again
  }
  *code = opening.code();
  return opening.take();
}
