/*
 * Reads fields out of JSON messages without ever failing: one lookup returns null for a missing
 * key or a value that is no object, and each typed reader tests the type before it converts.
 */
#include "dap/json_fields.h"

namespace {

// The test comes first because find is only meaningful on an object; the pointer stays owned by
// object.
const Json* field(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string text_field(const Json& object, const char* key, const std::string& fallback) {
  const Json* value = field(object, key);
  return value && value->is_string() ? value->get<std::string>() : fallback;
}

int64_t number_field(const Json& object, const char* key, int64_t fallback) {
  const Json* value = field(object, key);
  if (value && value->is_number_integer()) return value->get<int64_t>();
  if (value && value->is_number_float()) return static_cast<int64_t>(value->get<double>());
  return fallback;
}

bool flag_field(const Json& object, const char* key, bool fallback) {
  const Json* value = field(object, key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

const Json& object_field(const Json& object, const char* key) {
  // Static, so that the returned reference stays valid after the call; a found field lives only as
  // long as object.
  static const Json empty = Json::object();
  const Json* value = field(object, key);
  return value && value->is_object() ? *value : empty;
}

const Json& array_field(const Json& object, const char* key) {
  static const Json empty = Json::array();
  const Json* value = field(object, key);
  return value && value->is_array() ? *value : empty;
}

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
