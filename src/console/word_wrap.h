// Text broken into lines at blanks, so that no word is cut at the edge of the screen.
#pragma once

#include <cstddef>
#include <string>

// text with each blank where a line would pass width columns made a line end ('\n'); a
// word longer than width is cut. Line ends already in text stay. A width of 0 leaves text
// as it is.
std::string wrap_words(const std::string& text, size_t width);
