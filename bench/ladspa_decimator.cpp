#include "bench/ladspa_decimator.h"

#include <dlfcn.h>

namespace ostrel::bench {
namespace {

// The Decimator's ports, in the order its descriptor lists them.
enum DecimatorPort : unsigned long { kBitDepth = 0, kRate = 1, kInput = 2, kOutput = 3 };

}  // namespace

LadspaDecimator::LadspaDecimator(const std::string& path, double sampleRate)
    : rate_(static_cast<LADSPA_Data>(sampleRate)) {
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) return;
  const auto entry =
      reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
  descriptor_ = entry != nullptr ? entry(0) : nullptr;
  if (descriptor_ == nullptr) return;
  for (LADSPA_Handle& instance : instance_) {
    instance = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(sampleRate));
    if (instance == nullptr) continue;
    descriptor_->connect_port(instance, kBitDepth, &bitDepth_);
    descriptor_->connect_port(instance, kRate, &rate_);
    if (descriptor_->activate != nullptr) descriptor_->activate(instance);
  }
}

LadspaDecimator::~LadspaDecimator() {
  for (LADSPA_Handle instance : instance_)
    if (instance != nullptr) descriptor_->cleanup(instance);
  if (library_ != nullptr) dlclose(library_);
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
