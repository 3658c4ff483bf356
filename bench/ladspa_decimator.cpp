/*
 * Both instances read the same two control values by address, while the audio ports are connected
 * again for each block. A failed step in the constructor leaves a null handle, which loaded()
 * reports. run() checks nothing, so it needs loaded() to be true.
 */
#include "bench/ladspa_decimator.h"

namespace ostrel::bench {
namespace {

// The Decimator's ports, in the order its descriptor lists them.
enum DecimatorPort : unsigned long { kBitDepth = 0, kRate = 1, kInput = 2, kOutput = 3 };

}  // namespace

LadspaDecimator::LadspaDecimator(const std::string& path, double sampleRate)
    : library_(path), rate_(static_cast<LADSPA_Data>(sampleRate)) {
  const auto entry = library_.function<LADSPA_Descriptor_Function>("ladspa_descriptor");
  descriptor_ = entry != nullptr ? entry(0) : nullptr;
  if (descriptor_ == nullptr) return;
  for (LADSPA_Handle& instance : instance_) {
    instance = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(sampleRate));
    if (instance == nullptr) continue;
    // The port keeps the address, so bitDepth_ and rate_ must stay in place while the instance
    // lives; deleting the copies also rules out moves.
    descriptor_->connect_port(instance, kBitDepth, &bitDepth_);
    descriptor_->connect_port(instance, kRate, &rate_);
    if (descriptor_->activate != nullptr) descriptor_->activate(instance);
  }
}

LadspaDecimator::~LadspaDecimator() {
  // A handle is non-null only if descriptor_ is, and library_ is destroyed after this body.
  for (LADSPA_Handle instance : instance_)
    if (instance != nullptr) descriptor_->cleanup(instance);
}

void LadspaDecimator::run(const float* const* input, float* const* output, std::uint32_t frames) {
  for (int channel = 0; channel < 2; ++channel) {
    // LADSPA ports are not const; the Decimator only reads its input.
    descriptor_->connect_port(instance_[channel], kInput, const_cast<float*>(input[channel]));
    descriptor_->connect_port(instance_[channel], kOutput, output[channel]);
    descriptor_->run(instance_[channel], frames);
  }
}

}  // namespace ostrel::bench
