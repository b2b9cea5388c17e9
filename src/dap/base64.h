// Base64 (RFC 4648, with padding), the form of memory contents in readMemory and
// writeMemory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string base64_encode(const std::vector<uint8_t>& bytes);
// False when text holds a character outside the alphabet (blanks and padding aside).
bool base64_decode(const std::string& text, std::vector<uint8_t>* bytes);
