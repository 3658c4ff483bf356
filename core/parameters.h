#pragma once
// The effect's four parameters: one table that every shell and tool reads. The indices keep the
// letters by which hosts and saved states know the parameters; the code elsewhere uses their
// names:
//   kParamA  DownRez  the rate reducer (core/downrez_stage.h)         ParameterValues::downRez
//   kParamB  Bright   the low-pass smoothing (core/smoothing_stage.h)  ParameterValues::bright
//   kParamC  Bassis   the subtractive smoothing (the same file)        ParameterValues::bassis
//   kParamD  Output   the output level (core/chunked_chain.h)          ParameterValues::output

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace ostrel {

enum ParameterIndex : std::int32_t { kParamA = 0, kParamB = 1, kParamC = 2, kParamD = 3 };

inline constexpr std::int32_t kNumParameters = 4;

struct ParameterSpec {
  ParameterIndex index;
  std::string_view name;      // shown to hosts; at most 7 characters, so it fits VST 2's 8
  std::uint32_t defaultBits;  // the default as single-precision bits: the bits are what is saved
  std::string_view description;  // what it does, in a line, for hosts that show one (LV2)

  constexpr float defaultValue() const { return std::bit_cast<float>(defaultBits); }
};

// Defaults are the floats nearest 0.618, 0.618, 0.382 and 1.0.
inline constexpr std::array<ParameterSpec, kNumParameters> kParameters{{
    {kParamA, "DownRez", 0x3F1E353Fu,
     "Rate reducer: lower values hold each captured sample longer; 0 is silent."},
    {kParamB, "Bright", 0x3F1E353Fu,
     "Low-pass before and after the rate reducer: lower values smooth more; high values (from "
     "about 0.87 at 44.1 kHz) turn it off."},
    {kParamC, "Bassis", 0x3EC39581u,
     "Takes a smoothed copy of the signal away from it, before and after the rate reducer; 0 is off."},
    {kParamD, "Output", 0x3F800000u, "Output level: 1 leaves the level as it is, 0.5 is 6 dB down."},
}};

// The four values as one processing call reads them.
struct ParameterValues {
  float downRez = kParameters[kParamA].defaultValue();
  float bright = kParameters[kParamB].defaultValue();
  float bassis = kParameters[kParamC].defaultValue();
  float output = kParameters[kParamD].defaultValue();
};

}  // namespace ostrel
