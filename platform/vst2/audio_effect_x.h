#pragma once
// AudioEffectX: the VST 2.4 extensions of the effect base. It answers the later opcodes
// (names, capabilities, category, version) with the interface's defaults, which an effect
// overrides where it has something to say.

#include <cstdint>

#include "platform/vst2/audio_effect.h"
#include "platform/vst2/plug_category.h"

namespace vst2 {

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt) override;

  virtual bool canParameterBeAutomated(std::int32_t /*index*/) { return true; }
  virtual bool string2parameter(std::int32_t /*index*/, char* /*text*/) { return false; }
  virtual bool getProgramNameIndexed(std::int32_t /*category*/, std::int32_t /*index*/,
                                     char* /*text*/) {
    return false;
  }
  virtual bool setBypass(bool /*onOff*/) { return false; }
  virtual bool setProcessPrecision(std::int32_t /*precision*/) { return false; }
  virtual std::int32_t getGetTailSize() { return 0; }
  virtual std::int32_t startProcess() { return 0; }
  virtual std::int32_t stopProcess() { return 0; }
  virtual std::int32_t getNumMidiInputChannels() { return 0; }
  virtual std::int32_t getNumMidiOutputChannels() { return 0; }

  virtual bool getEffectName(char* /*name*/) { return false; }
  virtual bool getVendorString(char* /*text*/) { return false; }
  virtual bool getProductString(char* /*text*/) { return false; }
  virtual std::int32_t getVendorVersion() { return 0; }
  // 1 yes, -1 no, 0 don't know.
  virtual std::int32_t canDo(char* /*text*/) { return 0; }
  virtual VstPlugCategory getPlugCategory();
  virtual std::int32_t getVstVersion();

 protected:
  // Tells the host that the effect wants MIDI events; asked on every resume.
  void wantEvents();
};

}  // namespace vst2
