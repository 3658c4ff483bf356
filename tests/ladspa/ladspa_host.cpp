/*
 * Drives one plug-in instance through its descriptor: the constructor instantiates, connects and
 * activates it, then each run copies a block in, processes it and copies the result out.
 */
#include "ladspa_host.h"

#include <algorithm>

#include "ladspa/plugin_identity.h"

namespace ladspahost {

Library& library() {
  static Library l;
  return l;
}

Instance::Instance(unsigned long rate, std::uint32_t blockFrames, Placement placement)
    : descriptor_(library().descriptor), placement_(placement) {
  // Either early return leaves the handle null, so valid() is false and the destructor skips
  // cleanup.
  if (descriptor_ == nullptr) return;
  handle_ = descriptor_->instantiate(descriptor_, rate);
  if (handle_ == nullptr) return;
  // Sized before connectAll(), since a later reallocation would leave the connected port addresses
  // dangling.
  for (auto& b : buffers_) b.assign(blockFrames, 7.0f);
  set(ostrel::ParameterValues{});
  connectAll();
  activate();
}

void Instance::connectAll() {
  using namespace ostrel::ladspa;
  connect(kInLeft, buffers_[0].data());
  connect(kInRight, buffers_[1].data());
  // In place, outputs 0 and 1 share the input buffers; otherwise they use buffers 2 and 3.
  connect(kOutLeft, buffers_[outputBuffer(0)].data());
  connect(kOutRight, buffers_[outputBuffer(1)].data());
  for (int i = 0; i < ostrel::kNumParameters; ++i)
    connect(parameterPort(static_cast<ostrel::ParameterIndex>(i)), &controls_[i]);
}

Instance::~Instance() {
  if (handle_ != nullptr) descriptor_->cleanup(handle_);
}

void Instance::activate() const { descriptor_->activate(handle_); }

void Instance::connect(unsigned long port, float* location) const {
  descriptor_->connect_port(handle_, port, location);
}

void Instance::run(const Stereo& in, Stereo& out, std::size_t at, std::uint32_t frames) {
  // `frames` must not exceed the constructor's blockFrames, or the copies overrun the buffers.
  std::copy_n(in[0].begin() + at, frames, buffers_[0].begin());
  std::copy_n(in[1].begin() + at, frames, buffers_[1].begin());
  descriptor_->run(handle_, frames);
  std::copy_n(output(0).begin(), frames, out[0].begin() + at);
  std::copy_n(output(1).begin(), frames, out[1].begin() + at);
}

}  // namespace ladspahost
