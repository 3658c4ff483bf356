#pragma once
// The parameter changes of one processing block in sample order, across all their queues: a
// host puts each change at the sample where it lands, and the processing splits the block
// there. Offsets a host gets wrong get a defined reading: one before 0 lands at 0, one at or
// past the block's end lands after the block, and a queue whose offsets go backwards applies
// the late point at once. Only the queues of parameters we know are read, the first kMaxQueues
// of them; nothing is allocated.

#include <array>
#include <cstdint>
#include <limits>

#include "platform/vst3/parameter_changes.h"

namespace ostrel {

class ParameterTimeline {
 public:
  static constexpr std::int32_t kMaxQueues = 16;
  static constexpr std::int32_t kNever = std::numeric_limits<std::int32_t>::max();

  // `known(id)` tells which parameter ids are ours.
  template <class Known>
  ParameterTimeline(vst3::IParameterChanges* changes, Known known) {
    if (changes == nullptr) return;
    const std::int32_t count = changes->getParameterCount();
    for (std::int32_t i = 0; i < count && queueCount_ < kMaxQueues; ++i) {
      vst3::IParamValueQueue* queue = changes->getParameterData(i);
      if (queue == nullptr || !known(queue->getParameterId())) continue;
      const std::int32_t points = queue->getPointCount();
      if (points <= 0) continue;
      queues_[static_cast<std::size_t>(queueCount_++)] = {queue, queue->getParameterId(), points,
                                                          0};
    }
  }

  // Applies, as apply(id, value), every point that lands at or before `frame`.
  template <class Apply>
  void applyUpTo(std::int32_t frame, Apply apply) {
    for (std::int32_t q = 0; q < queueCount_; ++q) {
      Queue& queue = queues_[static_cast<std::size_t>(q)];
      for (; queue.next < queue.points; ++queue.next) {
        std::int32_t offset = 0;
        vst3::ParamValue value = 0.0;
        if (queue.queue->getPoint(queue.next, offset, value) != vst3::kResultOk) continue;
        if (offset > frame) break;
        apply(queue.id, value);
      }
    }
  }

  // Every point still waiting, those at or past the block's end included.
  template <class Apply>
  void applyAll(Apply apply) {
    applyUpTo(kNever, apply);
  }

  // The frame of the earliest point still waiting, or kNever.
  std::int32_t nextFrame() const {
    std::int32_t earliest = kNever;
    for (std::int32_t q = 0; q < queueCount_; ++q) {
      const Queue& queue = queues_[static_cast<std::size_t>(q)];
      std::int32_t offset = 0;
      vst3::ParamValue value = 0.0;
      if (queue.next < queue.points &&
          queue.queue->getPoint(queue.next, offset, value) == vst3::kResultOk && offset < earliest)
        earliest = offset;
    }
    return earliest;
  }

 private:
  struct Queue {
    vst3::IParamValueQueue* queue = nullptr;
    vst3::ParamID id = 0;
    std::int32_t points = 0;
    std::int32_t next = 0;
  };
  std::array<Queue, kMaxQueues> queues_{};
  std::int32_t queueCount_ = 0;
};

}  // namespace ostrel
