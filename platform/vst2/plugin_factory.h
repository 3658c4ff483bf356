#pragma once
// The one function an effect library supplies to the entry point: it makes the effect object
// for a new plug-in instance, or gives null when it cannot.

#include "platform/vst2/aeffect.h"
#include "platform/vst2/audio_effect.h"

namespace vst2 {

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) noexcept;

}  // namespace vst2
