#include "bench/au_plugin.h"

#include "au/OstrelRegistration.h"

namespace ostrel::bench {

AuPlugin::AuPlugin(const std::string& path, double sampleRate, std::uint32_t maxBlockSize,
                   std::uint32_t channels)
    : unit_(std::make_unique<au_host::HostedUnit>()), list_(nullptr, channels, 0) {
  const au_host::ComponentEntry entry{
      {kOstrelComponentType, kOstrelComponentSubType, kOstrelComponentManufacturer, 0, 0},
      kOstrelComponentName, kOstrelVersion, kOstrelEntryName};
  std::string error;
  const AudioComponent component = au_host::loadComponent(path, entry, error);
  ready_ = component != nullptr && unit_->open(component) == noErr &&
           unit_->setFormat(sampleRate, channels) == noErr &&
           unit_->setMaximumFramesPerSlice(maxBlockSize) == noErr && unit_->initialize() == noErr;
}

// Each call renders the next stretch of time, as a host's render calls do; a repeated sample
// time would be skipped.
void AuPlugin::render(float* const* channels, std::uint32_t frames) {
  list_.point(channels, frames);
  unit_->render(list_.list(), list_.list(), frames);
}

}  // namespace ostrel::bench
