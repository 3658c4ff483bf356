#include "bench/au_plugin.h"

#include <dlfcn.h>

#include "au/OstrelRegistration.h"

namespace ostrel::bench {

namespace {

au_host::BufferList oneChannel() {
  float* none[1]{nullptr};
  return au_host::BufferList::nonInterleaved(none, 1, 0);
}

}  // namespace

AuPlugin::AuPlugin(const std::string& path, double sampleRate, std::uint32_t maxBlockSize)
    : unit_(std::make_unique<au_host::HostedUnit>()), list_(oneChannel()) {
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) return;
  const auto entry =
      reinterpret_cast<ComponentRoutine>(dlsym(library_, std::string(kOstrelEntryName).c_str()));
  if (entry == nullptr) return;
  const AudioComponentDescription description{kOstrelComponentType, kOstrelComponentSubType,
                                              kOstrelComponentManufacturer, 0, 0};
  ready_ = unit_->open(entry, description) == noErr &&
           unit_->setFormat(sampleRate, 1, false) == noErr &&
           unit_->setMaximumFramesPerSlice(maxBlockSize) == noErr && unit_->initialize() == noErr;
}

AuPlugin::~AuPlugin() {
  unit_->close();
  if (library_ != nullptr) dlclose(library_);
}

void AuPlugin::render(float* samples, std::uint32_t frames) {
  AudioBuffer& buffer = list_.list().mBuffers[0];
  buffer.mData = samples;
  buffer.mDataByteSize = frames * static_cast<std::uint32_t>(sizeof(float));
  unit_->render(list_.list(), list_.list(), frames);
}

}  // namespace ostrel::bench
