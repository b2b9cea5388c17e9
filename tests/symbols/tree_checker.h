// Walks a threaded AVL tree and checks every invariant it must keep.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "symbols/symbol_tree.h"

struct TreeReport {
  std::string error;            // empty when every invariant holds
  int height = 0;               // 0 for an empty tree
  std::vector<void*> payloads;  // in order
};

// Checks order (compare gives -1 between neighbours), balance flags against the real
// heights, heights differing by at most one, thread bits set exactly where a child is
// missing and pointing at the in-order neighbours (null at both ends), unused flag bits
// clear, the size field, and that tree_next walks the same sequence.
TreeReport check_tree(SymbolTree* tree);
