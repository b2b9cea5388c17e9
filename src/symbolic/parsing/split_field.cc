#include "symbolic/parsing/split_field.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_field(char c) { return is_blank(c) || c == '+' || c == '-'; }

// Copies at most size - 1 characters and always terminates; the caller moves past the
// whole run, so an over-long field or rest is cut rather than spilled into the next.
// False when it was cut.
bool store(char* destination, size_t size, const char* begin, const char* end) {
  size_t length = static_cast<size_t>(end - begin);
  if (size == 0) return length == 0;
  bool fits = length <= size - 1;
  if (!fits) length = size - 1;
  for (size_t i = 0; i < length; ++i) destination[i] = begin[i];
  destination[length] = '\0';
  return fits;
}

}  // namespace

bool split_field(const char* text, char* field, size_t field_size, char* rest, size_t rest_size) {
  store(field, field_size, text, text);
  store(rest, rest_size, text, text);
  const char* p = text;
  while (is_blank(*p)) ++p;
  const char* field_begin = p;
  while (*p && !ends_field(*p)) ++p;
  bool fits = store(field, field_size, field_begin, p);
  if (!*p) return fits;
  // A '+' or '-' that ended the field stays: it begins the rest.
  while (is_blank(*p)) ++p;
  const char* rest_begin = p;
  while (*p) ++p;
  return store(rest, rest_size, rest_begin, p) && fits;
}
