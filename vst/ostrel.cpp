#include "vst/ostrel.h"

#include <cstddef>
#include <string_view>

#include "platform/vst2/float_to_string.h"
#include "core/sse_environment.h"
#include "common/state_chunk.h"

namespace ostrel {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

float defaultOf(ParameterIndex index) { return kParameters[index].defaultValue(); }

}  // namespace

Ostrel::Ostrel(vst2::audioMasterCallback audioMaster, VectorPath vectorPath)
    : AudioEffectX(audioMaster, 0, kNumParameters),
      paramA(defaultOf(kParamA)),
      paramB(defaultOf(kParamB)),
      paramC(defaultOf(kParamC)),
      paramD(defaultOf(kParamD)),
      state(makeStereoState()),  // zeroed, noise words drawn from rand: left, then right
      vectorPath(vectorPath) {
  for (const char* capability : {"plugAsChannelInsert", "plugAsSend", "x2in2out"})
    canDoSet.emplace(capability);
  setNumInputs(2);
  setNumOutputs(2);
  setUniqueID(kUniqueId);
  canProcessReplacing(true);
  canDoubleReplacing(true);
  programsAreChunks(true);
  useDirectProcessingEntries<Ostrel>();
  storeProgramName(kDefaultProgramName);
}

Ostrel::~Ostrel() = default;

ParameterValues Ostrel::readParameters() const {
  return {paramA.load(kRelaxed), paramB.load(kRelaxed), paramC.load(kRelaxed),
          paramD.load(kRelaxed)};
}

void Ostrel::setSampleRate(float newRate) {
  AudioEffectX::setSampleRate(newRate);
  noteSettingsChanged();
}

// A host owes us two input and two output arrays; missing ones mean the call cannot be
// served, and it is then skipped without touching the state (the core itself does nothing for
// frame counts of 0 and below). A call in the default SSE mode with the settings of the last
// call goes straight to the core: this is all a small block pays around its frames.
template <class Sample>
void Ostrel::processBlock(Sample** inputs, Sample** outputs, std::int32_t sampleFrames) noexcept {
  if (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || inputs[1] == nullptr ||
      outputs[0] == nullptr || outputs[1] == nullptr)
    return;
  if (!DefaultSseEnvironment::hostModeIsDefault() ||
      settingsGeneration.load(std::memory_order_acquire) != coefficientsGeneration) {
    processAfterAChange(inputs, outputs, sampleFrames);
    return;
  }
  processStereo(state, coefficients.current(), inputs, outputs, sampleFrames, vectorPath);
}

// Out of line, so that the common call above keeps few registers to save. The coefficients are
// computed in the default mode too; a setting changed after the count is read counts again
// at the next call.
template <class Sample>
[[gnu::noinline]] void Ostrel::processAfterAChange(Sample** inputs, Sample** outputs,
                                                   std::int32_t sampleFrames) noexcept {
  const DefaultSseEnvironment environment;
  const std::uint32_t generation = settingsGeneration.load(std::memory_order_acquire);
  const BlockCoefficients& c = coefficients.get(getSampleRate(), readParameters());
  coefficientsGeneration = generation;
  processStereo(state, c, inputs, outputs, sampleFrames, vectorPath);
}

void Ostrel::processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) noexcept {
  processBlock(inputs, outputs, sampleFrames);
}

void Ostrel::processDoubleReplacing(double** inputs, double** outputs,
                                    std::int32_t sampleFrames) noexcept {
  processBlock(inputs, outputs, sampleFrames);
}

std::atomic<float>* Ostrel::parameterSlot(std::int32_t index) {
  switch (index) {
    case kParamA:
      return &paramA;
    case kParamB:
      return &paramB;
    case kParamC:
      return &paramC;
    case kParamD:
      return &paramD;
    default:
      return nullptr;
  }
}

void Ostrel::setParameter(std::int32_t index, float value) {
  if (std::atomic<float>* slot = parameterSlot(index)) {
    const ParameterWrites::Scope write(writes);
    slot->store(value, std::memory_order_release);
    noteSettingsChanged();
  }
}

float Ostrel::getParameter(std::int32_t index) {
  const std::atomic<float>* slot = parameterSlot(index);
  return slot != nullptr ? slot->load(kRelaxed) : 0.0f;
}

// At most 24 characters, the rest zero, as copyText writes them.
void Ostrel::storeProgramName(std::string_view name) {
  constexpr auto kLimit = static_cast<std::size_t>(vst2::kVstMaxProgNameLen);
  for (std::size_t i = 0; i < programName.size(); ++i)
    programName[i].store(i < name.size() && i < kLimit ? name[i] : '\0', kRelaxed);
}

void Ostrel::setProgramName(char* name) {
  storeProgramName(vst2::hostText(name, vst2::kVstMaxProgNameLen));
}

void Ostrel::getProgramName(char* name) {
  std::array<char, vst2::kVstMaxProgNameLen + 1> current{};
  for (std::size_t i = 0; i < current.size(); ++i) current[i] = programName[i].load(kRelaxed);
  vst2::copyText(name, vst2::hostText(current.data(), vst2::kVstMaxProgNameLen),
                 vst2::kVstMaxProgNameLen);
}

void Ostrel::getParameterLabel(std::int32_t index, char* label) {
  if (parameterSlot(index) != nullptr) vst2::copyText(label, "", vst2::kVstMaxParamStrLen);
}

void Ostrel::getParameterDisplay(std::int32_t index, char* text) {
  if (const std::atomic<float>* slot = parameterSlot(index))
    vst2::float2string(slot->load(kRelaxed), text, vst2::kVstMaxParamStrLen);
}

void Ostrel::getParameterName(std::int32_t index, char* text) {
  if (parameterSlot(index) != nullptr)
    vst2::copyText(text, kParameters[static_cast<std::size_t>(index)].name,
                   vst2::kVstMaxParamStrLen);
}

// The same chunk serves a bank and a single program, so isPreset is not consulted. The block is
// the calling thread's own (see ChunkBlocks), valid until the instance goes.
std::int32_t Ostrel::getChunk(void** data, bool /*isPreset*/) {
  if (data == nullptr) return 0;
  StateChunk* block = chunkBlocks.forThisThread();
  if (block == nullptr) return 0;  // nothing is handed out that could not be allocated
  *block = encodeStateChunk(writes.readBetweenWrites([this] {
    constexpr auto kAcquire = std::memory_order_acquire;
    return std::array{paramA.load(kAcquire), paramB.load(kAcquire), paramC.load(kAcquire),
                      paramD.load(kAcquire)};
  }));
  *data = block->data();
  return kStateChunkSize;
}

// A project file can be damaged: a block that is missing or shorter than a chunk restores
// nothing. Only the first 16 bytes of a longer one are read.
std::int32_t Ostrel::setChunk(void* data, std::int32_t byteSize, bool /*isPreset*/) {
  if (data == nullptr || byteSize < kStateChunkSize) return 0;
  const auto values = decodeStateChunk(static_cast<const std::byte*>(data));
  constexpr auto kRelease = std::memory_order_release;
  const ParameterWrites::Scope write(writes);
  paramA.store(values[kParamA], kRelease);
  paramB.store(values[kParamB], kRelease);
  paramC.store(values[kParamC], kRelease);
  paramD.store(values[kParamD], kRelease);
  noteSettingsChanged();
  return 0;
}

bool Ostrel::getEffectName(char* name) {
  vst2::copyText(name, kEffectName, vst2::kVstMaxEffectNameLen);
  return true;
}

bool Ostrel::getVendorString(char* text) {
  vst2::copyText(text, kVendorName, vst2::kVstMaxVendorStrLen);
  return true;
}

bool Ostrel::getProductString(char* text) {
  vst2::copyText(text, kProductName, vst2::kVstMaxProductStrLen);
  return true;
}

std::int32_t Ostrel::getVendorVersion() { return kVendorVersion; }

std::int32_t Ostrel::canDo(char* text) {
  if (text == nullptr) return -1;
  return canDoSet.find(std::string_view(text)) != canDoSet.end() ? 1 : -1;
}

vst2::VstPlugCategory Ostrel::getPlugCategory() { return vst2::kPlugCategEffect; }

}  // namespace ostrel
