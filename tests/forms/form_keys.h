// Key scripts for the form tests and a look at the screen they leave.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "support/fake_seams.h"
#include "support/screen_model.h"

// One step of a script: a text typed key by key, or one key code (above 255: an
// extended key, delivered as 0 and the scan code).
struct KeyStep {
  KeyStep(const char* typed) : text(typed) {}
  KeyStep(int key) : code(key) {}
  std::string text;
  int code = -1;
};
using KeyScript = std::vector<KeyStep>;

inline void press(FakeKeySource& keys, const KeyScript& script) {
  for (const KeyStep& step : script) {
    if (step.code < 0) {
      keys.type(step.text);
    } else if (step.code > 0xFF) {
      keys.extended(step.code >> 8);
    } else {
      keys.push(step.code);
    }
  }
}

// The screen after everything written, or only up to the end of the first `marker`.
inline ScreenModel screen_of(const FakeConsole& console, const std::string& marker = "") {
  ScreenModel screen;
  const std::string& text = console.text();
  size_t end = text.size();
  if (!marker.empty()) {
    size_t at = text.find(marker);
    end = at == std::string::npos ? 0 : at + marker.size();
  }
  screen.feed(text.substr(0, end));
  return screen;
}
