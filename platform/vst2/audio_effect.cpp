/*
 * Connects the plain C function pointers of the effect record to a C++ object. The constructor
 * fills the record with the entry functions below and stores the object's address in it; each
 * entry recovers the object from there and makes the matching virtual call. Everything other than
 * audio and parameter values arrives through dispatcher, which decodes the opcode and checks its
 * arguments first. The record lives inside the object, so both end together at effClose.
 */
#include "platform/vst2/audio_effect.h"

#include <limits>

#include "platform/vst2/opcodes.h"
#include "platform/vst2/text_limits.h"

namespace vst2 {

void* hInstance = nullptr;

namespace {

// Null for a null record and also for a record whose object field is null, so the entries need
// just one test.
AudioEffect* effectOf(AEffect* e) { return AudioEffect::effectOf(e); }

// No exception may cross into the host: each entry catches everything and answers 0.
std::intptr_t dispatchEntry(AEffect* e, std::int32_t opcode, std::int32_t index,
                            std::intptr_t value, void* ptr, float opt) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return 0;
  try {
    return effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

void processEntry(AEffect* e, float** inputs, float** outputs, std::int32_t frames) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return;
  try {
    effect->process(inputs, outputs, frames);
  } catch (...) {
  }
}

// An effect that calls useDirectProcessingEntries replaces this entry and the double one in its
// record, and its processing then no longer passes through here.
void processReplacingEntry(AEffect* e, float** inputs, float** outputs, std::int32_t frames) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return;
  try {
    effect->processReplacing(inputs, outputs, frames);
  } catch (...) {
  }
}

void processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs,
                                 std::int32_t frames) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return;
  try {
    effect->processDoubleReplacing(inputs, outputs, frames);
  } catch (...) {
  }
}

void setParameterEntry(AEffect* e, std::int32_t index, float value) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return;
  try {
    effect->setParameter(index, value);
  } catch (...) {
  }
}

float getParameterEntry(AEffect* e, std::int32_t index) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return 0.0f;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

// `value` is pointer-wide; a size beyond the 32-bit range saturates rather than wrapping, so
// a huge chunk size can never turn into a small one (or a small one into a negative one).
std::int32_t saturatedInt32(std::intptr_t value) {
  // On a 64-bit target 3000000000 becomes 2147483647, where a bare cast would give -1294967296.
  // Where intptr_t has 32 bits, neither test can be true.
  if (value > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

// The record starts zeroed, so no capability flag is set until the derived effect calls
// canProcessReplacing and its like.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms,
                         std::int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEntry;
  cEffect.process = processEntry;
  cEffect.setParameter = setParameterEntry;
  cEffect.getParameter = getParameterEntry;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  // Stored as an AudioEffect pointer, the very type effectOf casts back to before it goes on to a
  // derived class.
  cEffect.object = this;
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEntry;
  cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() = default;

std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                    void* ptr, float opt) {
  return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::getProgramName(char* name) {
  // Ends the host's buffer at once, so it reads an empty name rather than whatever the buffer
  // held.
  if (name != nullptr) name[0] = '\0';
}

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float opt) {
  char* const text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      // close() runs while the derived object is still whole; called from the base destructor it
      // would no longer reach the override.
      close();
      // The object must have been created with new, and nothing may touch a member after this
      // line. dispatchEntry only passes the returned 1 along.
      delete this;
      return 1;
    case effSetProgram:
      // The range is tested at pointer width, before narrowing, so a huge value cannot wrap into a
      // valid program. With 4 programs, 0 to 3 pass and the rest are ignored.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<std::int32_t>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (text != nullptr) setProgramName(text);
      return 0;
    case effGetProgramName:
      if (text != nullptr) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text != nullptr) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text != nullptr) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text != nullptr) getParameterName(index, text);
      return 0;
    case effSetSampleRate:
      // The rate travels in opt, the one float argument, while the block size comes in value.
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(saturatedInt32(value));
      return 0;
    case effMainsChanged:
      if (value != 0)
        resume();
      else
        suspend();
      return 0;
    case effGetChunk:
      // Here ptr is the place where the effect puts its data pointer, whereas effSetChunk passes
      // the data itself. A nonzero index selects a single preset in both.
      return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return ptr != nullptr ? setChunk(ptr, saturatedInt32(value), index != 0) : 0;
    default:
      return 0;  // an editor is never attached, and unknown opcodes answer 0
  }
}

}  // namespace vst2
