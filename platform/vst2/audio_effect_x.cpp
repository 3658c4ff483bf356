/*
 * Extends the base dispatcher with the later opcodes: names, capabilities, bypass, MIDI channels
 * and processing state. Each is decoded into a virtual call, and yes-or-no results become 1 or 0.
 * Opcodes not handled here go on to AudioEffect::dispatcher, and effMainsChanged uses both levels.
 */
#include "platform/vst2/audio_effect_x.h"

#include "platform/vst2/opcodes.h"

namespace vst2 {

void AudioEffectX::wantEvents() { callHost(audioMasterWantMidi, 0, 1); }

VstPlugCategory AudioEffectX::getPlugCategory() {
  // Derived from the record's synth flag at the time of the call, so a change to the flag shows in
  // the next answer.
  return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

std::int32_t AudioEffectX::getVstVersion() { return kVstVersion; }

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt) {
  char* const text = static_cast<char*>(ptr);
  switch (opcode) {
    case effMainsChanged:
      // The base goes first, so resume() has finished before the host is asked for MIDI.
      AudioEffect::dispatcher(opcode, index, value, ptr, opt);
      // Only an effect that says it receives MIDI asks the host for it.
      if (value != 0) {
        char capability[] = "receiveVstMidiEvent";
        // Only an answer of exactly 1 counts; 0 or a negative answer leaves the host unasked.
        if (canDo(capability) == 1) wantEvents();
      }
      return 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      // A null text answers 0 without calling the effect, as in the other string cases.
      return text != nullptr && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
      return text != nullptr && getProgramNameIndexed(static_cast<std::int32_t>(value), index, text)
                 ? 1
                 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return text != nullptr && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
      return text != nullptr && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text != nullptr && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effCanDo:
      // A null query gets -1, not 0, the one case here where missing text is answered differently.
      return text != nullptr ? canDo(text) : -1;
    case effGetTailSize:
      return getGetTailSize();
    case effGetVstVersion:
      return getVstVersion();
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetProcessPrecision:
      return setProcessPrecision(static_cast<std::int32_t>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // effClose deletes this object inside the call, so nothing may follow it that uses a member.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

}  // namespace vst2
