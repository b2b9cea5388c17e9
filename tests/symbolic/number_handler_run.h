// Calling one command handler the way the dispatcher does, for the handler tests.
#pragma once

#include <cstdio>
#include <string>

#include "support/fake_seams.h"
#include "symbolic/command_table.h"

// Calls handler with the word and a modifiable copy of rest (at most 127 characters, as
// the dispatcher passes it), stores its result in *status and returns the console text
// it produced.
inline std::string run_handler(FakeSeams& fakes, CommandHandler handler, const char* word,
                               const std::string& rest, int* status) {
  char word_buffer[128];
  char rest_buffer[128];
  std::snprintf(word_buffer, sizeof word_buffer, "%s", word);
  std::snprintf(rest_buffer, sizeof rest_buffer, "%s", rest.c_str());
  fakes.console.clear();
  *status = handler(word_buffer, rest_buffer);
  return fakes.console.text();
}
