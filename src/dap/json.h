// The JSON library the adapter reads and writes its messages with, built without
// exceptions: every access is checked by the caller (dap/json_fields.h).
#pragma once

#define JSON_NOEXCEPTION 1
#include <nlohmann/json.hpp>

using Json = nlohmann::json;
