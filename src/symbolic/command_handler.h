// What a command handler of symbolic mode is given and returns.
#pragma once

#include <cstddef>

// A handler gets the command word and the rest of the line (both lower case, both
// modifiable, each at most 127 characters) and returns 1 when the command was carried
// out, 0 when it was abandoned.
using CommandHandler = int (*)(char* word, char* rest);

// The buffers of the word and the rest, and of any word cut from the rest: 127
// characters and the terminator.
constexpr size_t kWordSize = 128;
