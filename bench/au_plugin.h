#pragma once
// The built Audio Unit module driven as a host drives it: loaded, its factory registered,
// an instance opened on a stream of a given channel count and rendered in place, so the cost
// per frame is the cost of that many channels' kernels (with the SDK's own share of a render
// call).

#include <cstdint>
#include <memory>
#include <string>

#include "audio_unit_host.h"

namespace ostrel::bench {

class AuPlugin {
 public:
  // Opens nothing and reports !loaded() if the module, its factory or its setup fails.
  AuPlugin(const std::string& path, double sampleRate, std::uint32_t maxBlockSize,
           std::uint32_t channels = 1);
  AuPlugin(const AuPlugin&) = delete;
  AuPlugin& operator=(const AuPlugin&) = delete;

  bool loaded() const { return ready_; }
  void setParameter(std::uint32_t id, float value) { unit_->setParameter(id, value); }

  // One render call of every channel, in place: channels[c] holds channel c's frames.
  void render(float* const* channels, std::uint32_t frames);

 private:
  std::unique_ptr<au_host::HostedUnit> unit_;  // does not move while open
  au_host::BufferList list_;                    // made once: pointed at each block in turn
  bool ready_ = false;
};

}  // namespace ostrel::bench
