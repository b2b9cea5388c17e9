#include "symbols/node_pool.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer a block is out of bounds until it is handed out and again
// once it is released, as the heap's own blocks are.
void poison(void* address, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(address, size);
#else
  (void)address, (void)size;
#endif
}

void unpoison(void* address, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
  (void)address, (void)size;
#endif
}

constexpr size_t kChunkBytes = 256 * 1024;
constexpr size_t kAlignment = alignof(std::max_align_t);

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

NodePool::NodePool(size_t block_size)
    : block_size_(round_up(block_size < sizeof(FreeBlock) ? sizeof(FreeBlock) : block_size,
                           alignof(void*))) {}

NodePool::~NodePool() {
  while (first_) {
    unpoison(first_, kChunkBytes);
    Chunk* next = first_->next;
    std::free(first_);
    first_ = next;
  }
}

bool NodePool::next_chunk() {
  Chunk* chunk = current_ ? current_->next : first_;
  if (!chunk) {
    chunk = static_cast<Chunk*>(std::malloc(kChunkBytes));
    if (!chunk) return false;
    chunk->next = nullptr;
    if (current_) {
      current_->next = chunk;
    } else {
      first_ = chunk;
    }
  }
  current_ = chunk;
  unused_ = reinterpret_cast<char*>(chunk) + round_up(sizeof(Chunk), kAlignment);
  unused_end_ = reinterpret_cast<char*>(chunk) + kChunkBytes;
  poison(unused_, static_cast<size_t>(unused_end_ - unused_));
  return true;
}

void* NodePool::allocate() {
  void* block;
  if (free_) {
    block = free_;
    unpoison(block, block_size_);
    free_ = free_->next;
  } else {
    if (static_cast<size_t>(unused_end_ - unused_) < block_size_ && !next_chunk()) return nullptr;
    block = unused_;
    unused_ += block_size_;
    unpoison(block, block_size_);
  }
  ++live_;
  return block;
}

void NodePool::release(void* block) {
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_;
  free_ = freed;
  poison(block, block_size_);
  if (--live_ > 0) return;
  // All blocks are free: carve again from the first chunk, so that the next table's
  // nodes lie side by side in the order they are made.
  free_ = nullptr;
  current_ = nullptr;
  unused_ = unused_end_ = nullptr;
}
