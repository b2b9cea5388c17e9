// A height-balanced (AVL) binary search tree whose empty links are threads to the
// in-order neighbours, so an in-order walk needs neither a stack nor parent links. The
// tree is generic: it is given its comparison, allocation and release functions, and
// each node carries one pointer as its payload.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kRightTaller = 0x01;
constexpr uint8_t kLeftTaller = 0x02;
constexpr uint8_t kRightThread = 0x04;
constexpr uint8_t kLeftThread = 0x08;

struct SymbolNode {
  uint8_t flags;
  SymbolNode* left;
  SymbolNode* right;
  uint16_t size;  // node header plus payload, handed to the release function
  void* payload;
};

// compare(key, slot): exactly -1, 0 or +1.
using TreeCompare = int (*)(const void* key, void* const* slot);
using TreeAllocate = void* (*)(size_t size);
using TreeRelease = void (*)(void* block, size_t size);

struct SymbolTree {
  TreeCompare compare;
  TreeAllocate allocate;
  TreeRelease release;
  SymbolNode* root;
};

// A new empty tree whose header comes from allocate; null when allocation fails.
SymbolTree* tree_create(TreeAllocate allocate, TreeRelease release, TreeCompare compare);
// The slot of the payload equal to key (nothing changes), or of a new node holding key;
// null when a node cannot be allocated.
void** tree_insert(SymbolTree* tree, void* key);
// The slot of the payload equal to key, or null.
void** tree_find(SymbolTree* tree, const void* key);
// The slot of the in-order successor of the node holding slot (the first node for a
// null slot), or null after the last node.
void** tree_next(SymbolTree* tree, void** slot);
// Releases every node (not the payloads, not the header); the tree is empty afterwards.
void tree_clear(SymbolTree* tree);
