#include "symbols/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// More blocks than one chunk holds, so that chunks are added and later reused.
constexpr int kBlocks = 20000;

TEST(NodePoolTest, HandsOutDistinctAlignedBlocksAcrossChunks) {
  NodePool pool(40);
  std::vector<char*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    auto* block = static_cast<char*>(pool.allocate());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u);
    std::memset(block, i & 0xFF, 40);
    blocks.push_back(block);
  }
  EXPECT_EQ(pool.live_blocks(), static_cast<size_t>(kBlocks));
  std::set<char*> sorted(blocks.begin(), blocks.end());
  ASSERT_EQ(sorted.size(), blocks.size());
  for (auto it = sorted.begin(); std::next(it) != sorted.end(); ++it)
    ASSERT_GE(*std::next(it) - *it, 40) << "blocks overlap";
  for (int i = 0; i < kBlocks; ++i)
    ASSERT_EQ(static_cast<unsigned char>(blocks[i][39]), i & 0xFF)
        << "block " << i << " was overwritten";
  for (char* block : blocks) pool.release(block);
  EXPECT_EQ(pool.live_blocks(), 0u);
}

TEST(NodePoolTest, ReleasedBlocksAreReusedAndAnEmptyPoolStartsAfresh) {
  NodePool pool(40);
  std::vector<void*> first;
  first.reserve(kBlocks);
  for (int i = 0; i < kBlocks; ++i) first.push_back(pool.allocate());
  pool.release(first[5]);
  EXPECT_EQ(pool.allocate(), first[5]) << "a released block is handed out again";
  for (void* block : first) pool.release(block);
  // Every block back: the next table's blocks come from the same chunks, in order.
  for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(pool.allocate(), first[i]) << i;
  for (void* block : first) pool.release(block);
}

TEST(NodePoolTest, SmallBlocksStillHoldTheFreeListLink) {
  NodePool pool(1);
  EXPECT_GE(pool.block_size(), sizeof(void*));
  void* a = pool.allocate();
  void* b = pool.allocate();
  EXPECT_GE(static_cast<char*>(b) - static_cast<char*>(a), static_cast<ptrdiff_t>(sizeof(void*)));
  pool.release(a);
  pool.release(b);
}

}  // namespace
