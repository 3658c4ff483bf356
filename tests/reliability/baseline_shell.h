#pragma once
// The VST 2 shell linked into a probe and made on the baseline vector path, as the plug-in makes
// itself on a processor without AVX. The built plug-in always takes the fastest path it can
// run, the AVX path on most machines; with this the probes run on both.

#include "platform/vst2/aeffect.h"

namespace probe {

vst2::AEffect* makeBaselineShell(vst2::audioMasterCallback audioMaster);

}  // namespace probe
