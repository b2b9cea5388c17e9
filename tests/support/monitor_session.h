// The real vok in a folder of its own with a symbol file, and the scripted monitor of
// fake_monitor.h answering on its line.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "support/e2e_harness.h"
#include "support/fake_monitor.h"
#include "support/temp_folder.h"

// Milliseconds of the steady clock, for the tests that time the program.
inline int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// vok in a folder of its own with the symbols start = 0100 and gain = 0200, and the
// scripted monitor answering on its line.
struct MonitorSession {
  explicit MonitorSession(VokOptions options = {}) {
    folder.write("t.sym", "START 0100\nGAIN 0200\n");
    if (options.working_directory.empty()) options.working_directory = folder.path();
    vok = std::make_unique<VokSession>(options);
    vok->evm_responder = [this](VokSession& session, unsigned char byte) {
      std::string answer = monitor.answer(byte);
      if (!answer.empty()) session.evm_send(answer);
    };
  }
  TempFolder folder;
  FakeMonitor monitor;
  std::unique_ptr<VokSession> vok;
};
