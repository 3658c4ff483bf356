#include "clap/plugin_descriptor.h"

#include <clap/plugin-features.h>

namespace ostrel::clap {
namespace {

// The project's version comes from the build (OSTREL_VERSION).
constexpr const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
                                     CLAP_PLUGIN_FEATURE_DISTORTION, CLAP_PLUGIN_FEATURE_STEREO,
                                     nullptr};

}  // namespace

const clap_plugin_descriptor kDescriptor{
    CLAP_VERSION_INIT,
    kPluginId,
    "Ostrel",
    "tidewright",
    "",  // url
    "",  // manual_url
    "",  // support_url
    OSTREL_VERSION,
    "Lowers the effective sample rate of a signal and reshapes what is left",
    kFeatures,
};

}  // namespace ostrel::clap
