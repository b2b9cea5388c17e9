#include "symbols/symbol_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "symbols/symbol_table.h"
#include "symbols/tree_checker.h"

namespace {

// A heap that counts its live blocks, checks the size handed back with each one, and
// can be told to fail from a given allocation on.
struct CountingHeap {
  std::unordered_map<void*, size_t> live;
  std::string misuse;
  long allocations_left = -1;  // -1: never fail
};
CountingHeap* heap = nullptr;

void* counting_allocate(size_t size) {
  if (heap->allocations_left == 0) return nullptr;
  if (heap->allocations_left > 0) --heap->allocations_left;
  void* block = std::malloc(size);
  heap->live[block] = size;
  return block;
}

void counting_release(void* block, size_t size) {
  auto found = heap->live.find(block);
  if (found == heap->live.end()) {
    heap->misuse = "released a block twice or one never allocated";
  } else {
    if (found->second != size) heap->misuse = "released with the wrong size";
    heap->live.erase(found);
  }
  std::free(block);
}

// Integer keys stored straight in the payload pointer.
// NOLINTNEXTLINE(performance-no-int-to-ptr): a key the tree never follows as a pointer
void* int_key(intptr_t k) { return reinterpret_cast<void*>(k); }
intptr_t key_of(const void* p) { return reinterpret_cast<intptr_t>(p); }
int compare_ints(const void* key, void* const* slot) {
  intptr_t a = key_of(key), b = key_of(*slot);
  return (a > b) - (a < b);
}

struct IntTree {
  IntTree() {
    heap = &heap_;
    tree = tree_create(counting_allocate, counting_release, compare_ints);
  }
  ~IntTree() {
    tree_clear(tree);
    counting_release(tree, sizeof(SymbolTree));
    EXPECT_TRUE(heap_.live.empty()) << heap_.live.size() << " blocks never released";
    EXPECT_EQ(heap_.misuse, "");
    heap = nullptr;
  }
  void** insert(intptr_t k) { return tree_insert(tree, int_key(k)); }
  void** find(intptr_t k) { return tree_find(tree, int_key(k)); }
  intptr_t root_key() const { return key_of(tree->root->payload); }

  CountingHeap heap_;
  SymbolTree* tree = nullptr;
};

std::vector<intptr_t> payload_keys(const TreeReport& report) {
  std::vector<intptr_t> keys;
  for (void* p : report.payloads) keys.push_back(key_of(p));
  return keys;
}

std::vector<intptr_t> ascending(int n) {
  std::vector<intptr_t> keys(n);
  for (int i = 0; i < n; ++i) keys[i] = i;
  return keys;
}

std::vector<intptr_t> descending(int n) {
  auto keys = ascending(n);
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// Smallest, largest, second smallest, second largest, ...: growth at both edges.
std::vector<intptr_t> alternating(int n) {
  std::vector<intptr_t> keys;
  for (int low = 0, high = n - 1; low <= high; ++low, --high) {
    keys.push_back(low);
    if (high != low) keys.push_back(high);
  }
  return keys;
}

// Repeats included, so that the found outcome is met deep inside the tree too.
std::vector<intptr_t> random_keys(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<intptr_t> pick(0, n);
  std::vector<intptr_t> keys(n);
  for (auto& k : keys) k = pick(generator);
  return keys;
}

// Inserts keys one by one (checking the tree after each while check_each is set)
// against std::set as the reference.
void insert_and_check(const std::vector<intptr_t>& keys, bool check_each) {
  IntTree t;
  std::set<intptr_t> reference;
  for (intptr_t k : keys) {
    reference.insert(k);
    void** slot = t.insert(k);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(key_of(*slot), k);
    ASSERT_EQ(t.heap_.live.size(), reference.size() + 1) << "a node per new key, none else";
    if (check_each) {
      TreeReport report = check_tree(t.tree);
      ASSERT_EQ(report.error, "") << "after inserting " << k;
    }
  }
  TreeReport report = check_tree(t.tree);
  ASSERT_EQ(report.error, "");
  EXPECT_EQ(payload_keys(report), std::vector<intptr_t>(reference.begin(), reference.end()));
  // An AVL tree of n nodes is never taller than about 1.44 log2(n + 2).
  double bound = 1.4405 * std::log2(reference.size() + 2.0) - 0.3277;
  EXPECT_LE(report.height, bound);
  for (intptr_t k : reference) ASSERT_NE(t.find(k), nullptr);
  EXPECT_EQ(t.find(-1), nullptr);
  EXPECT_EQ(t.find(keys.size() + 1), nullptr);
}

TEST(SymbolTreeTest, KeepsEveryInvariantWhateverTheInsertOrder) {
  struct Case {
    const char* order;
    std::vector<intptr_t> keys;
    bool check_each;
  };
  const Case cases[] = {
      {"ascending, checked at each step", ascending(600), true},
      {"descending, checked at each step", descending(600), true},
      {"alternating, checked at each step", alternating(600), true},
      {"random, checked at each step", random_keys(600, 1), true},
      {"ascending", ascending(100000), false},
      {"descending", descending(100000), false},
      {"alternating", alternating(100000), false},
      {"random", random_keys(100000, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    insert_and_check(c.keys, c.check_each);
  }
}

TEST(SymbolTreeTest, EveryRotationOfThreeNodesEndsWithTheMiddleKeyAtTheRoot) {
  struct Case {
    std::vector<intptr_t> keys;
    const char* why;
  };
  const Case cases[] = {
      {{3, 2, 1}, "single rotation to the right"},
      {{1, 2, 3}, "single rotation to the left"},
      {{3, 1, 2}, "double rotation, left then right"},
      {{1, 3, 2}, "double rotation, right then left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    IntTree t;
    for (intptr_t k : c.keys) t.insert(k);
    TreeReport report = check_tree(t.tree);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.height, 2);
    EXPECT_EQ(t.root_key(), 2);
  }
}

TEST(SymbolTreeTest, DoubleRotationsWithGrandchildrenOnEitherSide) {
  // Each sequence ends with an insert whose double rotation moves a real subtree of the
  // grandchild (not a thread) over to the rotated nodes.
  const std::vector<std::vector<intptr_t>> cases = {
      {50, 20, 80, 10, 30, 25},  // grandchild 30 left-taller
      {50, 20, 80, 10, 30, 35},  // grandchild 30 right-taller
      {50, 20, 80, 70, 90, 75},  // mirror: grandchild 70 right-taller
      {50, 20, 80, 70, 90, 65},  // mirror: grandchild 70 left-taller
  };
  for (const auto& keys : cases) {
    IntTree t;
    for (intptr_t k : keys) t.insert(k);
    TreeReport report = check_tree(t.tree);
    EXPECT_EQ(report.error, "") << "last key " << keys.back();
    EXPECT_EQ(report.height, 3);
  }
}

TEST(SymbolTreeTest, SevenAscendingInsertsGiveHeightThreeWithTheFourthAtTheRoot) {
  IntTree t;
  for (intptr_t k = 1; k <= 7; ++k) t.insert(k);
  TreeReport report = check_tree(t.tree);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.height, 3);
  EXPECT_EQ(t.root_key(), 4);
}

TEST(SymbolTreeTest, NextOnEmptyAndOneNodeTrees) {
  IntTree t;
  EXPECT_EQ(tree_next(t.tree, nullptr), nullptr);
  EXPECT_EQ(t.find(5), nullptr);
  void** slot = t.insert(5);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(t.tree->root->flags, kLeftThread | kRightThread);
  EXPECT_EQ(t.tree->root->left, nullptr);
  EXPECT_EQ(t.tree->root->right, nullptr);
  EXPECT_EQ(tree_next(t.tree, nullptr), slot);
  EXPECT_EQ(tree_next(t.tree, slot), nullptr);
  EXPECT_EQ(t.find(5), slot);
}

TEST(SymbolTreeTest, ClearReleasesEveryNodeAndTheTreeCanBeFilledAgain) {
  IntTree t;
  for (intptr_t k : random_keys(500, 4)) t.insert(k);
  tree_clear(t.tree);
  EXPECT_EQ(t.tree->root, nullptr);
  EXPECT_EQ(t.heap_.live.size(), 1u) << "only the header is left";
  EXPECT_EQ(t.find(3), nullptr);
  EXPECT_EQ(tree_next(t.tree, nullptr), nullptr);
  for (intptr_t k : {3, 1, 2}) t.insert(k);
  TreeReport report = check_tree(t.tree);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(payload_keys(report), (std::vector<intptr_t>{1, 2, 3}));
}

TEST(SymbolTreeTest, FailedAllocationsLeaveTheTreeAsItWas) {
  IntTree t;
  for (intptr_t k = 0; k < 100; k += 2) t.insert(k);
  t.heap_.allocations_left = 0;
  EXPECT_EQ(t.insert(51), nullptr);
  EXPECT_EQ(t.insert(1000), nullptr);
  EXPECT_EQ(key_of(*t.insert(50)), 50) << "a key already there needs no memory";
  TreeReport report = check_tree(t.tree);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.payloads.size(), 50u);
  EXPECT_EQ(t.find(51), nullptr);

  EXPECT_EQ(tree_create(counting_allocate, counting_release, compare_ints), nullptr);
  t.heap_.allocations_left = -1;
}

// Names in the symbol table.
struct NameTree {
  NameTree() {
    tree = tree_create(symbol_heap_allocate, symbol_heap_release, compare_symbol_names);
  }
  ~NameTree() {
    tree_clear(tree);
    symbol_heap_release(tree, sizeof(SymbolTree));
  }
  SymbolRecord* record(const char* name, const char* value) {
    auto& r = records.emplace_back(std::make_unique<SymbolRecord>());
    std::snprintf(r->name, sizeof r->name, "%s", name);
    std::snprintf(r->value, sizeof r->value, "%s", value);
    return r.get();
  }
  std::vector<std::string> names() {
    std::vector<std::string> result;
    for (void** slot = tree_next(tree, nullptr); slot; slot = tree_next(tree, slot))
      result.push_back(static_cast<SymbolRecord*>(*slot)->name);
    return result;
  }
  SymbolTree* tree;
  std::vector<std::unique_ptr<SymbolRecord>> records;
};

TEST(SymbolTreeTest, NamesSortByByteValue) {
  NameTree t;
  for (const char* name : {"loop1", "a", "_x", "loop", "9", "z", "_", "10", "~", "\xe9t"})
    tree_insert(t.tree, t.record(name, "0"));
  EXPECT_EQ(check_tree(t.tree).error, "");
  EXPECT_EQ(t.names(), (std::vector<std::string>{"10", "9", "_", "_x", "a", "loop", "loop1", "z",
                                                 "~", "\xe9t"}))
      << "digits, then _, then letters; a name before any longer name it begins; bytes "
         "above 127 last";
}

TEST(SymbolTreeTest, InsertingAPresentNameReturnsTheFirstRecordsSlot) {
  NameTree t;
  SymbolRecord* first = t.record("main", "0200");
  void** slot = tree_insert(t.tree, first);
  ASSERT_EQ(*slot, first);
  SymbolRecord* second = t.record("main", "0300");
  void** again = tree_insert(t.tree, second);
  EXPECT_EQ(again, slot);
  EXPECT_EQ(*again, first) << "the slot still holds the first record";
  EXPECT_EQ(t.names(), std::vector<std::string>{"main"});

  SymbolRecord wanted{};
  std::strcpy(wanted.name, "main");
  void** found = tree_find(t.tree, &wanted);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(static_cast<SymbolRecord*>(*found)->value, "0200");
  std::strcpy(wanted.name, "mai");
  EXPECT_EQ(tree_find(t.tree, &wanted), nullptr);
}

TEST(SymbolTreeTest, CompareGivesExactlyMinusOneZeroOrPlusOne) {
  struct Case {
    const char* key;
    const char* held;
    int expected;
  };
  const Case cases[] = {
      {"a", "z", -1},        {"z", "a", 1}, {"abc", "abc", 0},
      {"loop", "loop1", -1}, {"", "a", -1}, {"\xff", "a", 1},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    SymbolRecord key{}, held{};
    std::strcpy(key.name, c.key);
    std::strcpy(held.name, c.held);
    void* slot = &held;
    EXPECT_EQ(compare_symbol_names(&key, &slot), c.expected) << c.key << " vs " << c.held;
  }
}

}  // namespace
