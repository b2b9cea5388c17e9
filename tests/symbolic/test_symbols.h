// A symbol table built straight from name/value pairs for the tests, released again
// when the object goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TestSymbols {
 public:
  explicit TestSymbols(const std::vector<std::pair<std::string, std::string>>& symbols);
  ~TestSymbols();
  TestSymbols(const TestSymbols&) = delete;
  TestSymbols& operator=(const TestSymbols&) = delete;
};

// Empties symbol_table (records, nodes and header) and sets it to null.
void release_test_symbols();
