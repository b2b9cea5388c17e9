#include "symbols/symbol_tree.h"

namespace {

constexpr uint8_t kBalanceBits = kRightTaller | kLeftTaller;

// What a descent reports to the node above it.
enum class Outcome { kFound, kSameHeight, kGrew, kNoMemory };

// The state one insert carries down its recursion, passed by reference instead of being
// kept in module-wide variables, so two trees can be worked on in turn without harm.
struct InsertContext {
  SymbolTree* tree;
  void* key;
  void** result;
};

// A node pointer is followed as soon as it is known; asking for the line early lets the
// fetch of a child overlap with the comparison at its parent.
inline void prefetch(const void* address) { __builtin_prefetch(address); }

inline void prefetch_children(const SymbolNode* p) {
  if (!(p->flags & kLeftThread)) prefetch(p->left);
  if (!(p->flags & kRightThread)) prefetch(p->right);
}

SymbolNode* new_node(InsertContext& context) {
  auto* node = static_cast<SymbolNode*>(context.tree->allocate(sizeof(SymbolNode)));
  if (!node) return nullptr;
  node->flags = kLeftThread | kRightThread;
  node->left = nullptr;
  node->right = nullptr;
  node->size = static_cast<uint16_t>(sizeof(SymbolNode));
  node->payload = context.key;
  context.result = &node->payload;
  return node;
}

void set_balance(SymbolNode* node, uint8_t balance) {
  node->flags = static_cast<uint8_t>((node->flags & ~kBalanceBits) | balance);
}

uint8_t balance_of(const SymbolNode* node) { return node->flags & kBalanceBits; }

// p was left-taller and its left subtree grew: rotate so the subtree keeps the height it
// had before the insert. Returns the new root of the subtree.
SymbolNode* rebalance_left_grew(SymbolNode* p) {
  SymbolNode* l = p->left;
  if (balance_of(l) == kLeftTaller) {
    set_balance(p, 0);
    if (l->flags & kRightThread) {
      p->flags |= kLeftThread;  // p->left still points at l: now the thread to p's predecessor
      l->flags &= static_cast<uint8_t>(~kRightThread);
    } else {
      p->left = l->right;
    }
    l->right = p;
    set_balance(l, 0);
    return l;
  }
  SymbolNode* g = l->right;
  uint8_t g_balance = balance_of(g);
  if (g->flags & kLeftThread) {
    l->flags |= kRightThread;  // l->right already points at g
  } else {
    l->right = g->left;
  }
  g->left = l;
  if (g->flags & kRightThread) {
    p->flags |= kLeftThread;
    p->left = g;
  } else {
    p->left = g->right;
  }
  g->flags &= static_cast<uint8_t>(~(kLeftThread | kRightThread));
  g->right = p;
  set_balance(p, g_balance == kLeftTaller ? kRightTaller : 0);
  set_balance(l, g_balance == kRightTaller ? kLeftTaller : 0);
  set_balance(g, 0);
  return g;
}

// The mirror image of rebalance_left_grew.
SymbolNode* rebalance_right_grew(SymbolNode* p) {
  SymbolNode* r = p->right;
  if (balance_of(r) == kRightTaller) {
    set_balance(p, 0);
    if (r->flags & kLeftThread) {
      p->flags |= kRightThread;
      r->flags &= static_cast<uint8_t>(~kLeftThread);
    } else {
      p->right = r->left;
    }
    r->left = p;
    set_balance(r, 0);
    return r;
  }
  SymbolNode* g = r->left;
  uint8_t g_balance = balance_of(g);
  if (g->flags & kRightThread) {
    r->flags |= kLeftThread;
  } else {
    r->left = g->right;
  }
  g->right = r;
  if (g->flags & kLeftThread) {
    p->flags |= kRightThread;
    p->right = g;
  } else {
    p->right = g->left;
  }
  g->flags &= static_cast<uint8_t>(~(kLeftThread | kRightThread));
  g->left = p;
  set_balance(p, g_balance == kRightTaller ? kLeftTaller : 0);
  set_balance(r, g_balance == kLeftTaller ? kRightTaller : 0);
  set_balance(g, 0);
  return g;
}

// The left subtree of the node at *link grew by one level.
Outcome left_grew(SymbolNode** link) {
  SymbolNode* p = *link;
  switch (balance_of(p)) {
    case kRightTaller:
      set_balance(p, 0);
      return Outcome::kSameHeight;
    case 0:
      set_balance(p, kLeftTaller);
      return Outcome::kGrew;
    default:
      *link = rebalance_left_grew(p);
      return Outcome::kSameHeight;
  }
}

Outcome right_grew(SymbolNode** link) {
  SymbolNode* p = *link;
  switch (balance_of(p)) {
    case kLeftTaller:
      set_balance(p, 0);
      return Outcome::kSameHeight;
    case 0:
      set_balance(p, kRightTaller);
      return Outcome::kGrew;
    default:
      *link = rebalance_right_grew(p);
      return Outcome::kSameHeight;
  }
}

// Inserts below the node at *link, which is rewritten when its subtree rotates.
Outcome insert_below(InsertContext& context, SymbolNode** link) {
  SymbolNode* p = *link;
  prefetch_children(p);
  int order = context.tree->compare(context.key, &p->payload);
  if (order == 0) {
    context.result = &p->payload;
    return Outcome::kFound;
  }
  if (order < 0) {
    if (p->flags & kLeftThread) {
      SymbolNode* leaf = new_node(context);
      if (!leaf) return Outcome::kNoMemory;
      leaf->left = p->left;
      leaf->right = p;
      p->left = leaf;
      p->flags &= static_cast<uint8_t>(~kLeftThread);
    } else {
      Outcome below = insert_below(context, &p->left);
      if (below != Outcome::kGrew) return below;
    }
    return left_grew(link);
  }
  if (p->flags & kRightThread) {
    SymbolNode* leaf = new_node(context);
    if (!leaf) return Outcome::kNoMemory;
    leaf->right = p->right;
    leaf->left = p;
    p->right = leaf;
    p->flags &= static_cast<uint8_t>(~kRightThread);
  } else {
    Outcome below = insert_below(context, &p->right);
    if (below != Outcome::kGrew) return below;
  }
  return right_grew(link);
}

SymbolNode* leftmost(SymbolNode* node) {
  while (!(node->flags & kLeftThread)) node = node->left;
  return node;
}

// The node whose payload slot is `slot`.
SymbolNode* node_of(void** slot) {
  return reinterpret_cast<SymbolNode*>(reinterpret_cast<char*>(slot) -
                                       offsetof(SymbolNode, payload));
}

// Post-order, so a node is released only after both its subtrees.
void clear_below(SymbolTree* tree, SymbolNode* node) {
  if (!(node->flags & kLeftThread)) clear_below(tree, node->left);
  if (!(node->flags & kRightThread)) clear_below(tree, node->right);
  tree->release(node, node->size);
}

}  // namespace

SymbolTree* tree_create(TreeAllocate allocate, TreeRelease release, TreeCompare compare) {
  auto* tree = static_cast<SymbolTree*>(allocate(sizeof(SymbolTree)));
  if (!tree) return nullptr;
  tree->compare = compare;
  tree->allocate = allocate;
  tree->release = release;
  tree->root = nullptr;
  return tree;
}

void** tree_insert(SymbolTree* tree, void* key) {
  InsertContext context{tree, key, nullptr};
  if (!tree->root) {
    tree->root = new_node(context);
    return context.result;
  }
  if (insert_below(context, &tree->root) == Outcome::kNoMemory) return nullptr;
  return context.result;
}

void** tree_find(SymbolTree* tree, const void* key) {
  SymbolNode* p = tree->root;
  while (p) {
    prefetch_children(p);
    int order = tree->compare(key, &p->payload);
    if (order == 0) return &p->payload;
    if (order < 0) {
      if (p->flags & kLeftThread) return nullptr;
      p = p->left;
    } else {
      if (p->flags & kRightThread) return nullptr;
      p = p->right;
    }
  }
  return nullptr;
}

void** tree_next(SymbolTree* tree, void** slot) {
  SymbolNode* next;
  if (!slot) {
    if (!tree->root) return nullptr;
    next = leftmost(tree->root);
  } else {
    SymbolNode* n = node_of(slot);
    if (n->flags & kRightThread) {
      next = n->right;
      if (!next) return nullptr;
    } else {
      next = leftmost(n->right);
    }
  }
  return &next->payload;
}

void tree_clear(SymbolTree* tree) {
  if (tree->root) clear_below(tree, tree->root);
  tree->root = nullptr;
}
