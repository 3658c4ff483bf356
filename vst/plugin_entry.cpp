// The library's entry: the host calls it once per plug-in instance it wants.

#include <new>

#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/plugin_factory.h"
#include "vst/ostrel.h"

namespace vst2 {

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) noexcept {
  try {
    return new ostrel::Ostrel(audioMaster);
  } catch (...) {
    return nullptr;  // out of memory: the host gets no instance, and no exception
  }
}

}  // namespace vst2

extern "C" {

// A host that cannot tell its version, or has no callback at all, is not one we can serve.
// Hosts look for either name, so the library exports this one function under both: on
// Windows through the module-definition file, on ELF through the alias below. Mach-O has no
// aliases, and Mac hosts look for VSTPluginMain: there it is the one name.
vst2::AEffect* VSTPluginMain(vst2::audioMasterCallback audioMaster) {
  if (audioMaster == nullptr) return nullptr;
  if (audioMaster(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  vst2::AudioEffect* effect = vst2::createEffectInstance(audioMaster);
  return effect != nullptr ? effect->getAeffect() : nullptr;
}

#if !defined(_WIN32) && !defined(__APPLE__)
// C++ reserves the name `main` for the program's own; an assembler label gives the library
// the legacy export without defining a second function.
vst2::AEffect* legacyMain(vst2::audioMasterCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif

}  // extern "C"
