#pragma once
// What the VST 3 plug-in tells hosts about itself. The class id is ours and fixed for good:
// hosts save it in every project, so a new one would orphan every saved project.

#include <cstdint>

#include "core/parameters.h"
#include "platform/vst3/funknown.h"
#include "platform/vst3/vst_types.h"

namespace ostrel {

inline constexpr vst3::Uid kVst3ClassId = vst3::makeUid(0xBB717C37, 0x122BAD9D, 0xE87D0352, 0x6F5A60EC);
inline constexpr char kVst3Name[] = "Ostrel";
inline constexpr char kVst3Vendor[] = "tidewright";
inline constexpr char kVst3SubCategories[] = "Fx|Distortion";
inline constexpr char kVst3SdkVersion[] = "VST 3.7.14";  // the interface version we are written to

// The four parameters keep their table index as id; the host's bypass switch follows them.
inline constexpr vst3::ParamID kBypassId = kNumParameters;
inline constexpr std::int32_t kVst3ParameterCount = kNumParameters + 1;
inline constexpr char kBypassName[] = "Bypass";

}  // namespace ostrel
