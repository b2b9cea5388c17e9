#include "symbols/tree_checker.h"

#include <cstdio>
#include <unordered_set>

namespace {

// Deeper than any balanced tree that fits in memory: a sign of a cycle.
constexpr int kDepthLimit = 100;

struct Walk {
  std::string error;
  std::vector<SymbolNode*> in_order;
  std::unordered_set<SymbolNode*> seen;
};

std::string describe(const char* what, size_t index) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at node %zu in order", what, index);
  return text;
}

// Returns the height of the subtree at node, or -1 after recording an error.
int walk_subtree(Walk& walk, SymbolNode* node, int depth) {
  if (depth > kDepthLimit) {
    walk.error = "tree deeper than any balanced tree could be";
    return -1;
  }
  if (!node) {
    walk.error = "child link is null where no thread bit is set";
    return -1;
  }
  if (!walk.seen.insert(node).second) {
    walk.error = "node reached twice";
    return -1;
  }
  int left_height = 0;
  if (!(node->flags & kLeftThread)) {
    left_height = walk_subtree(walk, node->left, depth + 1);
    if (left_height < 0) return -1;
  }
  size_t index = walk.in_order.size();
  walk.in_order.push_back(node);
  int right_height = 0;
  if (!(node->flags & kRightThread)) {
    right_height = walk_subtree(walk, node->right, depth + 1);
    if (right_height < 0) return -1;
  }
  if (node->flags & 0xF0) walk.error = describe("flag bits 4-7 set", index);
  if (node->size != sizeof(SymbolNode)) walk.error = describe("wrong size field", index);
  int difference = right_height - left_height;
  uint8_t wanted = difference > 0 ? kRightTaller : difference < 0 ? kLeftTaller : 0;
  if (difference > 1 || difference < -1) walk.error = describe("heights differ by two", index);
  if ((node->flags & (kRightTaller | kLeftTaller)) != wanted)
    walk.error = describe("balance flags do not match the heights", index);
  if (!walk.error.empty()) return -1;
  return 1 + (left_height > right_height ? left_height : right_height);
}

std::string check_threads_and_order(SymbolTree* tree, const std::vector<SymbolNode*>& nodes) {
  size_t n = nodes.size();
  for (size_t i = 0; i < n; ++i) {
    SymbolNode* node = nodes[i];
    SymbolNode* before = i > 0 ? nodes[i - 1] : nullptr;
    SymbolNode* after = i + 1 < n ? nodes[i + 1] : nullptr;
    if ((node->flags & kLeftThread) && node->left != before)
      return describe("left thread does not point at the predecessor", i);
    if ((node->flags & kRightThread) && node->right != after)
      return describe("right thread does not point at the successor", i);
    if (after && tree->compare(node->payload, &after->payload) != -1)
      return describe("payloads out of order", i);
    if (after && tree->compare(after->payload, &node->payload) != 1)
      return describe("comparison not antisymmetric", i);
  }
  return "";
}

std::string check_next_walk(SymbolTree* tree, const std::vector<SymbolNode*>& nodes) {
  void** slot = tree_next(tree, nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (slot != &nodes[i]->payload) return describe("tree_next strays from the order", i);
    slot = tree_next(tree, slot);
  }
  return slot ? "tree_next goes on past the last node" : "";
}

}  // namespace

TreeReport check_tree(SymbolTree* tree) {
  TreeReport report;
  if (!tree->root) {
    if (tree_next(tree, nullptr)) report.error = "tree_next finds a node in an empty tree";
    return report;
  }
  Walk walk;
  report.height = walk_subtree(walk, tree->root, 1);
  report.error = walk.error;
  if (report.error.empty()) report.error = check_threads_and_order(tree, walk.in_order);
  if (report.error.empty()) report.error = check_next_walk(tree, walk.in_order);
  for (SymbolNode* node : walk.in_order) report.payloads.push_back(node->payload);
  return report;
}
