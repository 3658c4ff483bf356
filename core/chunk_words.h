#pragma once
// The noise words of a block that runs in chunks, computed one chunk ahead. A chunk's stages need
// its words only where the guard or the dither acts, and the next chunk's words depend on
// nothing but the words themselves: so they are advanced while this chunk's stages run, a few at
// a time in the stage loops (runChunk's task, core/chunked_chain.h). The advance is a chain of
// dependent operations (for the stereo processor's right word a dozen a frame: advance,
// closeness, second advance); inside the first stage's loop, as the chain's head, it set that
// loop's pace, while spread over the loops after it, it runs beside their own chains.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/noise.h"

namespace ostrel {
namespace {

// How the second word advances: as the stereo processor's right word (once, and once more where
// it lands close to the left word), or as a second independent channel's (once).
enum class WordRule { kStereo, kApart };

// The task: two words and the place they go next, small enough to stay in registers through a
// stage loop. One advance every fourth frame of a loop: the four loops after the first make 64
// for a whole chunk.
template <WordRule rule>
struct WordsAhead {
  std::uint32_t first, second;  // the last advanced
  std::uint32_t* next;          // the slot they go to next

  void tick(std::size_t i) {
    if (i % 4 == 0) advance();
  }
  void advance() {
    first = advanceNoise(first);
    second = rule == WordRule::kStereo ? advanceRightNoise(second, first) : advanceNoise(second);
    next[0] = first;
    next[1] = second;
    next += 2;
  }
  void fillTo(const std::uint32_t* end) {
    while (next < end) advance();
  }
};

// The words of this chunk and the next. Slot 0 of a chunk's words holds both words as the
// chunk begins, slot k + 1 those advanced for its frame k, side by side.
template <std::size_t kChunkLength, WordRule rule>
class ChunkWords {
 public:
  using Task = WordsAhead<rule>;

  // The first chunk's words, made before its stages run: no chunk before it carries them.
  ChunkWords(std::uint32_t first, std::uint32_t second, std::size_t firstChunkFrames) {
    current_[0] = first;
    current_[1] = second;
    Task task{first, second, current_ + 2};
    task.fillTo(current_ + 2 + 2 * firstChunkFrames);
  }
  ChunkWords(const ChunkWords&) = delete;
  ChunkWords& operator=(const ChunkWords&) = delete;

  // This chunk's words.
  const std::uint32_t* current() const { return current_; }

  // The task that makes the next chunk's words, from those after this chunk's `frames`.
  Task aheadOf(std::size_t frames) {
    next_[0] = current_[2 * frames];
    next_[1] = current_[2 * frames + 1];
    return Task{next_[0], next_[1], next_ + 2};
  }

  // Makes what the loops left of the next chunk's `frames` words, and moves on to it.
  void advance(Task& task, std::size_t frames) {
    task.fillTo(next_ + 2 + 2 * frames);
    std::swap(current_, next_);
  }

  // After the last chunk has moved on: the words after its last frame.
  std::uint32_t first() const { return current_[0]; }
  std::uint32_t second() const { return current_[1]; }

 private:
  // Room for the 64 advances of a whole chunk's loops, whatever the next chunk's length.
  std::array<std::array<std::uint32_t, 2 * (kChunkLength + 1)>, 2> slots_;
  std::uint32_t* current_ = slots_[0].data();
  std::uint32_t* next_ = slots_[1].data();
};

}  // namespace
}  // namespace ostrel
