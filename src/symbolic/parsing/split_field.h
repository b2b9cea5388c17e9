// Cutting a text into its first field and the rest, as the dispatcher and the expression
// reader see it.
#pragma once

#include <cstddef>

// Cuts text into its first field (up to a blank, tab, '+', '-') and the rest after the
// blanks that follow; each output buffer has size bytes and is cut to fit. Returns false
// when either had to be cut.
bool split_field(const char* text, char* field, size_t field_size, char* rest, size_t rest_size);
