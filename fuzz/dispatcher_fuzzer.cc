// The dispatcher on whole command lines, with the EVM's side and the keys struck both
// taken from the input. Every command must come back (the fake clock makes the EVM's
// time-outs cost nothing), stay inside its buffers and leave the program usable.
//
// Input: the command line, then the keys, then the EVM's script. Each time vok sends the
// LF of a line end or a '.', the next script byte picks the EVM's answer: nothing, a
// prompt, a memory dump with bytes from the script, an ILLEGAL reply, or raw bytes. (An
// answer to the CR would come all at once before the LF leaves, which no line does, and
// the LF's send would show it on the screen rather than leave it to the command.)
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/breakpoint_table.h"
#include "fuzz_support.h"
#include "platform/break_signal.h"
#include "platform/key_source.h"
#include "platform/seams.h"
#include "support/fake_seams.h"
#include "symbol_lines.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

constexpr const char* kSymbolLines[] = {
    "start 0100", "gain 0200", "widest 12345678901234567", "novalue", "word nothex", "x 1",
};

// The user strikes the input's keys one every kTypingMs, then only ESC and '.' (each ends
// a form, a wait or a dialogue) one a second; after kFallbackKeys of those the program
// is asked to end, as a SIGTERM would, so a loop that takes keys for ever shows as that
// and not as a hang. Keys come only as the fake clock passes, so a command sees its
// EVM's answer before the user's next key, as it would at the console.
constexpr int64_t kTypingMs = 50;
constexpr int64_t kFallbackKeyMs = 1000;
constexpr int kFallbackKeys = 2000;

class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string keys)
      : keys_(std::move(keys)), due_(now() + (keys_.empty() ? kFallbackKeyMs : kTypingMs)) {}
  bool key_available() override {
    if (fallback_ >= kFallbackKeys) {
      request_termination();
      return false;
    }
    return now() >= due_;
  }
  int take_key() override {
    if (next_ < keys_.size()) {
      due_ = now() + kTypingMs;
      return static_cast<unsigned char>(keys_[next_++]);
    }
    due_ = now() + kFallbackKeyMs;
    return (fallback_++ % 2) ? '.' : 0x1B;
  }
  int deadline_ms() const override {
    if (fallback_ >= kFallbackKeys) return -1;
    int64_t left = due_ - now();
    return left > 0 ? static_cast<int>(left) : 0;
  }

 private:
  static int64_t now() { return seams().clock->now_ms(); }
  std::string keys_;
  size_t next_ = 0;
  int fallback_ = 0;
  int64_t due_;
};

class EvmScript {
 public:
  explicit EvmScript(std::string bytes) : bytes_(std::move(bytes)) {}

  void answer(FakeSerialDevice& device, uint8_t sent) {
    if (sent != '\n' && sent != '.') return;
    if (next_ >= bytes_.size()) return;  // the EVM has gone quiet
    switch (take() % 8) {
      case 4:
        device.deliver("\r\n>");
        break;
      case 5:
        device.deliver(memory_dump());
        break;
      case 6:
        device.deliver("\r\nILLEGAL ADDRESS\r\n>");
        break;
      case 7: {
        size_t count = take();
        device.deliver(bytes_.substr(next_, count));
        next_ += std::min(count, bytes_.size() - next_);
        break;
      }
      default:
        break;  // no answer to this one
    }
  }

 private:
  uint8_t take() { return next_ < bytes_.size() ? static_cast<uint8_t>(bytes_[next_++]) : 0; }

  // The echo of the command, the dump line with script bytes, and the prompt.
  std::string memory_dump() {
    std::string text = "md 0100\r\n0100 ";
    int count = take() % 18;
    for (int i = 0; i < count; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", take());
      text += hex;
    }
    return text + "\r\n>";
  }

  std::string bytes_;
  size_t next_ = 0;
};

EvmScript* script = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  std::string line = provider.ConsumeRandomLengthString(sizeof command_line - 1);
  std::string keys = provider.ConsumeRandomLengthString(256);
  bool break_struck = provider.ConsumeBool();
  EvmScript evm(provider.ConsumeRemainingBytesAsString());

  FakeSeams fakes;
  ScriptedKeys scripted_keys(keys);
  seams().keys = &scripted_keys;
  fakes.responder = [](FakeSerialDevice& device, uint8_t byte) {
    if (script) script->answer(device, byte);
  };
  load_symbol_lines(kSymbolLines);

  link_open();
  script = &evm;  // the CR of the opening goes unanswered: the script is for the command
  std::memset(command_line, 0, sizeof command_line);
  std::memcpy(command_line, line.c_str(), std::strlen(line.c_str()));
  break_pending = break_struck ? 1 : 0;
  dispatch_command_line();
  fuzz_check(strnlen(command_line, sizeof command_line) < sizeof command_line,
             "the command line lost its terminator");
  // VOK_FUZZ_SHOW=1 prints what the user saw, to look at what an input does.
  if (std::getenv("VOK_FUZZ_SHOW"))
    std::fprintf(stderr, "%s\n-- sent: %s\n", fakes.console.text().c_str(),
                 fakes.device()->sent().c_str());
  link_close();

  symbols_discard();
  script = nullptr;
  return 0;
}
