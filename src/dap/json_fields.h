// Checked reads of a request's fields: a field of another type than asked for counts
// as absent, so that no malformed request can stop the adapter.
#pragma once

#include <cstdint>
#include <string>

#include "dap/json.h"

// The field key of object as text, number or flag; fallback when it is absent or of
// another type (or object is no object).
std::string text_field(const Json& object, const char* key, const std::string& fallback = "");
int64_t number_field(const Json& object, const char* key, int64_t fallback = 0);
bool flag_field(const Json& object, const char* key, bool fallback = false);
// The field as an object or an array; an empty one when absent or of another type.
const Json& object_field(const Json& object, const char* key);
const Json& array_field(const Json& object, const char* key);
// The message as text, bytes that are not UTF-8 replaced.
std::string json_text(const Json& value);
