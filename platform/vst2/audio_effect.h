#pragma once
// AudioEffect: the base of a VST 2.4 effect object. It owns the effect record the host sees,
// turns the host's calls on that record into virtual calls, and gives every operation a
// default that an effect overrides only where it does something of its own.

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/vst2/aeffect.h"

namespace vst2 {

// The module handle, stored by the library's load-time entry on Windows.
extern void* hInstance;

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
  virtual ~AudioEffect();

  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &cEffect; }

  // The effect a record leads back to; a record the host has mangled, or hands over as null,
  // reaches nothing.
  template <class Effect = AudioEffect>
  static Effect* effectOf(AEffect* e) {
    return e != nullptr ? static_cast<Effect*>(static_cast<AudioEffect*>(e->object)) : nullptr;
  }

  // Host opcodes land here. effClose deletes the object: the record is dead afterwards.
  virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                   void* ptr, float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float newRate) {
    sampleRate.store(newRate, std::memory_order_relaxed);
  }
  virtual void setBlockSize(std::int32_t newSize) {
    blockSize.store(newSize, std::memory_order_relaxed);
  }

  // The deprecated accumulating form does nothing unless an effect overrides it.
  virtual void process(float** /*inputs*/, float** /*outputs*/, std::int32_t /*sampleFrames*/) {}
  virtual void processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) = 0;
  virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                      std::int32_t /*sampleFrames*/) {}

  virtual void setProgram(std::int32_t program) { curProgram = program; }
  virtual std::int32_t getProgram() { return curProgram; }
  virtual void setProgramName(char* /*name*/) {}
  virtual void getProgramName(char* name);

  virtual void setParameter(std::int32_t /*index*/, float /*value*/) {}
  virtual float getParameter(std::int32_t /*index*/) { return 0.0f; }
  virtual void getParameterLabel(std::int32_t /*index*/, char* /*label*/) {}
  virtual void getParameterDisplay(std::int32_t /*index*/, char* /*text*/) {}
  virtual void getParameterName(std::int32_t /*index*/, char* /*text*/) {}

  virtual std::int32_t getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
  virtual std::int32_t setChunk(void* /*data*/, std::int32_t /*byteSize*/, bool /*isPreset*/) {
    return 0;
  }

  // The rate the host last set, 44100 until it sets one.
  float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
  std::int32_t getBlockSize() const { return blockSize.load(std::memory_order_relaxed); }

  void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
  void setNumInputs(std::int32_t inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(std::int32_t outputs) { cEffect.numOutputs = outputs; }
  void setInitialDelay(std::int32_t delay) { cEffect.initialDelay = delay; }
  void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
  void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

 protected:
  // Points the record's two processing entries at Effect's own functions, called directly: a
  // processing call then reaches the effect without a virtual call, a frame of its own or an
  // exception handler in between. Effect must be the final type of this object, and its two
  // processing functions must throw nothing.
  template <class Effect>
  void useDirectProcessingEntries() {
    static_assert(std::is_final_v<Effect> && std::is_base_of_v<AudioEffect, Effect>);
    static_assert(noexcept(std::declval<Effect&>().Effect::processReplacing(nullptr, nullptr, 0)));
    static_assert(
        noexcept(std::declval<Effect&>().Effect::processDoubleReplacing(nullptr, nullptr, 0)));
    cEffect.processReplacing = [](AEffect* e, float** inputs, float** outputs,
                                  std::int32_t frames) {
      if (Effect* effect = effectOf<Effect>(e)) effect->processReplacing(inputs, outputs, frames);
    };
    cEffect.processDoubleReplacing = [](AEffect* e, double** inputs, double** outputs,
                                        std::int32_t frames) {
      if (Effect* effect = effectOf<Effect>(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
    };
  }

  // Calls the host; 0 when the host gave no callback.
  std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);

  audioMasterCallback audioMaster;
  std::atomic<float> sampleRate{44100.0f};
  std::atomic<std::int32_t> blockSize{1024};
  std::int32_t numPrograms;
  std::int32_t numParams;
  std::int32_t curProgram = 0;
  AEffect cEffect{};

 private:
  void setFlag(std::int32_t flag, bool state) {
    cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
  }

  static_assert(std::atomic<float>::is_always_lock_free);
  static_assert(std::atomic<std::int32_t>::is_always_lock_free);
};

}  // namespace vst2
