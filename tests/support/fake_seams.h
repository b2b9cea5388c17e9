// In-memory stand-ins for the platform seams, and a fixture that puts them in place.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/seams.h"
#include "platform/serial_device.h"

// Keys from a script. When the script runs out, key_available() stays false and a
// read_key() would wait: the fake clock then moves on, and after kIdleLimitMs of
// waiting the program is asked to end (so a test can never hang on a missing key).
class FakeKeySource : public KeySource {
 public:
  bool key_available() override { return !keys_.empty(); }
  int take_key() override;
  void push(int code) { keys_.push_back(code); }
  // Each byte of text as one key.
  void type(const std::string& text);
  // An extended key as the console delivers it: 0, then the scan code.
  void extended(int scan) {
    push(0);
    push(scan);
  }
  size_t left() const { return keys_.size(); }

 private:
  std::deque<int> keys_;
};

// Records everything written, both streams in order.
class FakeConsole : public ConsoleSink {
 public:
  void write(int stream, const char* data, size_t length) override;
  void flush() override { ++flushes_; }
  const std::string& text() const { return all_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  void clear() {
    all_.clear();
    out_.clear();
    err_.clear();
  }
  int flushes() const { return flushes_; }
  // A console of this size (the program reads it with refresh_screen_size); none is
  // told until then.
  void set_size(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
  }
  bool size(int* rows, int* columns) override {
    if (rows_ <= 0) return false;
    *rows = rows_;
    *columns = columns_;
    return true;
  }

 private:
  std::string all_, out_, err_;
  int flushes_ = 0;
  int rows_ = 0;
  int columns_ = 0;
};

class FakeClock : public Clock {
 public:
  int64_t now_ms() override { return now_; }
  void pause_ms(int ms) override;
  void advance(int64_t ms) { now_ += ms; }

 private:
  int64_t now_ = 1000;
};

// The EVM end of the line. Bytes the program sends are kept in sent(); a responder,
// when set, is called for each byte sent and may answer with deliver().
class FakeSerialDevice : public SerialDevice {
 public:
  int read_some(uint8_t* data, size_t length) override;
  int write_some(const uint8_t* data, size_t length) override;
  int output_pending() override {
    ++queue_looks_;
    return pending_;
  }
  OutputQueue output_queue() const override { return queue_; }
  int descriptor() const override { return -1; }

  // Unpaced unless told: kLine makes it a line at 9600 baud, like a tty, whose queue
  // reads as set_output_pending() says (0: a pseudo-terminal).
  void set_output_queue(OutputQueue queue) { queue_ = queue; }
  void set_output_pending(int bytes) { pending_ = bytes; }
  void deliver(const std::string& bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  std::string& sent() { return sent_; }
  // At most this many bytes are taken per write (0: the device takes nothing).
  void set_write_limit(size_t limit) { write_limit_ = limit; }
  void set_gone(bool gone) { gone_ = gone; }
  // Goes away as a network server does that refuses a second connection to its board.
  void refuse_as_in_use() { gone_ = in_use_ = true; }
  bool board_in_use() const override { return in_use_; }
  // The system calls a real device would make: looks at its queue, writes that took bytes.
  int queue_looks() const { return queue_looks_; }
  int writes() const { return writes_; }
  std::function<void(FakeSerialDevice&, uint8_t)> responder;

 private:
  std::deque<uint8_t> incoming_;
  std::string sent_;
  size_t write_limit_ = SIZE_MAX;
  bool gone_ = false;
  bool in_use_ = false;
  OutputQueue queue_ = OutputQueue::kInstant;
  int pending_ = 0;
  int queue_looks_ = 0;
  int writes_ = 0;
};

class FakeProgramRunner : public ProgramRunner {
 public:
  ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) override;
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
    bool link_was_open;
  };
  std::vector<Call> calls;
  ProgramRun result;
  std::function<void()> during;  // runs while the "program" runs
};

// Puts fakes into every seam for the life of the fixture, resets the program state (every
// module's own state with it) at both ends, and gives back the previous seams and the
// previous active fixture afterwards. The serial opener hands out `serial`
// (a fresh FakeSerialDevice for each open; the latest is device()).
struct FakeSeams {
  FakeSeams();
  ~FakeSeams();
  FakeKeySource keys;
  FakeConsole console;
  FakeClock clock;
  FakeProgramRunner runner;
  // The device of the latest open (null before the first).
  FakeSerialDevice* device() { return current_device; }
  int open_code = 0;          // a nonzero code makes the next open fail
  bool board_in_use = false;  // each device opened refuses as a board in use
  // What the devices opened count as their queue: kLine paces them as a tty is paced.
  OutputQueue output_queue = OutputQueue::kInstant;
  int opens = 0;
  std::function<void(FakeSerialDevice&, uint8_t)> responder;

  static FakeSeams* active;
  FakeSerialDevice* current_device = nullptr;

 private:
  Seams saved_;
  FakeSeams* saved_active_;
};
