#pragma once
// The VST 2 effect object: it holds the four parameter values and the stereo processor's
// state, answers the host's queries and forwards processing to the core.

#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/version.h"
#include "core/coefficient_cache.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "core/vector_path.h"
#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/text_limits.h"
#include "vst/chunk_blocks.h"
#include "vst/parameter_writes.h"

namespace ostrel {

inline constexpr std::int32_t kUniqueId = vst2::fourCharCode("ostl");
inline constexpr std::int32_t kVendorVersion = kVst2VendorVersion;  // from the project's version
inline constexpr char kEffectName[] = "Ostrel";
inline constexpr char kVendorName[] = "tidewright";
inline constexpr char kProductName[] = "tidewright Ostrel";
inline constexpr char kDefaultProgramName[] = "Default";

class Ostrel final : public vst2::AudioEffectX {
 public:
  // The vector path is the fastest this processor runs, asked once here; tests and benchmarks
  // that link the shell may name one (the plug-in's entry never does).
  explicit Ostrel(vst2::audioMasterCallback audioMaster,
                  VectorPath vectorPath = fastestVectorPath());
  ~Ostrel() override;

  void processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) noexcept
      override;
  void processDoubleReplacing(double** inputs, double** outputs,
                              std::int32_t sampleFrames) noexcept override;
  void setSampleRate(float newRate) override;

  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(std::int32_t index, char* label) override;
  void getParameterDisplay(std::int32_t index, char* text) override;
  void getParameterName(std::int32_t index, char* text) override;

  std::int32_t getChunk(void** data, bool isPreset) override;
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;

  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  std::int32_t getVendorVersion() override;
  std::int32_t canDo(char* text) override;
  vst2::VstPlugCategory getPlugCategory() override;

 private:
  // The slot of a parameter index, or null outside 0..3.
  std::atomic<float>* parameterSlot(std::int32_t index);
  ParameterValues readParameters() const;
  void storeProgramName(std::string_view name);
  // Called after every change of a parameter or the sample rate.
  void noteSettingsChanged() { settingsGeneration.fetch_add(1, std::memory_order_release); }
  template <class Sample>
  void processBlock(Sample** inputs, Sample** outputs, std::int32_t sampleFrames) noexcept;
  template <class Sample>
  void processAfterAChange(Sample** inputs, Sample** outputs, std::int32_t sampleFrames) noexcept;

  // Renamed and read on whichever threads the host likes: each character is an atomic, so a
  // rename racing a read gives at worst a mix of the two names, never a data race.
  std::array<std::atomic<char>, vst2::kVstMaxProgNameLen + 1> programName{};
  std::set<std::string, std::less<>> canDoSet;
  // Written by whichever thread the host uses, read once per processing call on the audio
  // thread: atomics, which the processing loads with relaxed order, since for it each value
  // stands alone. Every write is counted by `writes`, so that a save reads the four as one state.
  std::atomic<float> paramA;
  std::atomic<float> paramB;
  std::atomic<float> paramC;
  std::atomic<float> paramD;
  ParameterWrites writes;
  StereoState state;
  const VectorPath vectorPath;
  CoefficientCache coefficients;
  ChunkBlocks chunkBlocks;
  // Counts the changes of the settings the coefficients depend on, so that a processing call
  // finds them unchanged with one load and compare. The audio thread alone reads and writes
  // coefficientsGeneration: the count the coefficients in the cache were computed at.
  std::atomic<std::uint32_t> settingsGeneration{1};
  std::uint32_t coefficientsGeneration = 0;

  static_assert(std::atomic<float>::is_always_lock_free);
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
};

}  // namespace ostrel
