// What every form of the program draws alike: the centred title, the rules and the
// footer line.
#pragma once

#include <cstring>

#include "console/screen.h"

constexpr int kRuleColumn = 4;
constexpr char kFormRule[] =
    "-----------------------------------------------------------------------";  // 71
constexpr char kSaveOrAbortLine[] =
    "   Press F1 to Save the Form ------- Press ESC to Abort and Exit";

static_assert(sizeof kFormRule - 1 == 71);

// The column from which a title stands centred on the 80-column screen (the remainder
// of the halving dropped); 0 for a title wider than the screen.
inline int centred_column(const char* title) {
  int length = static_cast<int>(std::strlen(title));
  return length >= kScreenColumns ? 0 : (kScreenColumns - length) / 2;
}
