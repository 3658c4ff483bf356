/*
 * Both constructors obtain an effect record and pass it to setUp(), which stores it and switches
 * it on. A missing or rejected record leaves effect_ null. Processing and parameter calls
 * dereference it unchecked, so they need loaded() to be true.
 */
#include "bench/vst2_plugin.h"

#include "platform/vst2/opcodes.h"
#include "vst/ostrel.h"

namespace ostrel::bench {
namespace {

using PluginMain = vst2::AEffect* (*)(vst2::audioMasterCallback);

// The host's side of the interface: the VST version the host speaks, nothing else.
std::intptr_t hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                           float) {
  return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

}  // namespace

Vst2Plugin::Vst2Plugin(const std::string& path, double sampleRate, std::int32_t maxBlockSize) {
  const auto main = library_.emplace(path).function<PluginMain>("VSTPluginMain");
  setUp(main != nullptr ? main(hostCallback) : nullptr, sampleRate, maxBlockSize);
}

Vst2Plugin::Vst2Plugin(VectorPath path, double sampleRate, std::int32_t maxBlockSize) {
  // An AVX request this machine cannot serve ends with effect_ null, so loaded() is false.
  if (path == VectorPath::kAvx && fastestVectorPath() != VectorPath::kAvx) return;
  setUp((new Ostrel(hostCallback, path))->getAeffect(), sampleRate, maxBlockSize);
}

void Vst2Plugin::setUp(vst2::AEffect* effect, double sampleRate, std::int32_t maxBlockSize) {
  if (effect == nullptr || effect->magic != vst2::kEffectMagic) return;
  effect_ = effect;
  effect_->dispatcher(effect_, vst2::effOpen, 0, 0, nullptr, 0.0f);
  // The rate travels in the float argument, the block size in the integer one; both precede
  // switching on.
  effect_->dispatcher(effect_, vst2::effSetSampleRate, 0, 0, nullptr,
                      static_cast<float>(sampleRate));
  effect_->dispatcher(effect_, vst2::effSetBlockSize, 0, maxBlockSize, nullptr, 0.0f);
  effect_->dispatcher(effect_, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
}

Vst2Plugin::~Vst2Plugin() {
  if (effect_ != nullptr) {
    // Switching off comes before closing, and library_ outlives this body, so the plug-in's code
    // stays available for both calls.
    effect_->dispatcher(effect_, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, vst2::effClose, 0, 0, nullptr, 0.0f);  // deletes the effect
  }
}

}  // namespace ostrel::bench
