// Blocks of one fixed size carved from large chunks. The symbol table's nodes come and
// go by the thousand, all at once at every reload, and the general heap is slow at that.
#pragma once

#include <cstddef>

class NodePool {
 public:
  explicit NodePool(size_t block_size);
  ~NodePool();
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // A block of block_size() bytes, or null when no chunk can be had.
  void* allocate();
  // Takes back a block from allocate(). Once every block is back the chunks are handed
  // out afresh, in order, to the next table.
  void release(void* block);
  size_t block_size() const { return block_size_; }
  size_t live_blocks() const { return live_; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Chunk {
    Chunk* next;
  };
  bool next_chunk();

  size_t block_size_;
  size_t live_ = 0;
  FreeBlock* free_ = nullptr;  // released blocks, reused first
  Chunk* first_ = nullptr;     // every chunk, oldest first
  Chunk* current_ = nullptr;   // the chunk blocks are being carved from
  char* unused_ = nullptr;     // its untouched rest
  char* unused_end_ = nullptr;
};
