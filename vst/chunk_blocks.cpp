#include "vst/chunk_blocks.h"

#include <new>

namespace ostrel {

ChunkBlocks::~ChunkBlocks() {
  Block* b = head_.load(std::memory_order_acquire);
  while (b != nullptr) {
    Block* next = b->next;
    delete b;
    b = next;
  }
}

StateChunk* ChunkBlocks::forThisThread() {
  const std::thread::id self = std::this_thread::get_id();
  Block* head = head_.load(std::memory_order_acquire);
  for (Block* b = head; b != nullptr; b = b->next)
    if (b->owner == self) return &b->bytes;
  // Only this thread makes its own block, so no other can have pushed one for it meanwhile.
  Block* mine = new (std::nothrow) Block{self};
  if (mine == nullptr) return nullptr;
  mine->next = head;
  while (!head_.compare_exchange_weak(mine->next, mine, std::memory_order_release,
                                      std::memory_order_relaxed)) {
  }
  return &mine->bytes;
}

}  // namespace ostrel
