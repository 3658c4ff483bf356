#pragma once
// The blocks getChunk hands out. A host copies the bytes before its next call into the plug-in,
// but hosts save from more than one thread: a project save on the UI thread while an autosave or
// a preset browser asks on another. So each host thread that asks gets a block of its own, made
// on its first request and rewritten only by that thread's later requests; no block is freed
// while the instance lives, and two threads saving at once never share one.

#include <atomic>
#include <thread>

#include "common/state_chunk.h"

namespace ostrel {

class ChunkBlocks {
 public:
  ChunkBlocks() = default;
  ~ChunkBlocks();
  ChunkBlocks(const ChunkBlocks&) = delete;
  ChunkBlocks& operator=(const ChunkBlocks&) = delete;

  // The calling thread's block, zero-filled when new; null if it cannot be allocated.
  StateChunk* forThisThread();

 private:
  // Published whole and never changed but for `bytes`, which only `owner` writes.
  struct Block {
    std::thread::id owner;
    StateChunk bytes{};
    Block* next = nullptr;
  };
  std::atomic<Block*> head_{nullptr};
};

}  // namespace ostrel
