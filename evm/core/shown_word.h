// A word from a file or the command line as an error message may quote it: a bad token
// may hold escape sequences (which the terminal showing the message would act on) or be
// megabytes long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace evm {

// How many characters of a word, and of a file's name, a message shows.
inline constexpr size_t kShownWordLength = 40;
inline constexpr size_t kShownNameLength = 200;

// word with each byte outside printable ASCII as \xHH and a backslash as \\, cut after
// most bytes of word with "..." after it.
std::string shown_word(std::string_view word, size_t most = kShownWordLength);

}  // namespace evm
