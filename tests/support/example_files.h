// The files of examples/ (the demo program, its symbols and settings, its batch file),
// for the tests that copy them into a folder of their own.
#pragma once

#include <cstdio>
#include <string>

// The bytes of examples/name; empty when it cannot be read.
inline std::string example_file(const std::string& name) {
  std::string path = std::string(VOK_SOURCE_DIR) + "/examples/" + name;
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}
