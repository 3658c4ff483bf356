// The framework's side of audio components: the process's registry of components, the record
// it keeps for each open instance, and the unit calls, each reaching the unit's function for
// its selector through the plug-in interface's Lookup.

#include <AudioToolbox/AudioToolbox.h>

#include <mutex>
#include <new>

// An entry of a singly linked list kept in registration order. Its address is the AudioComponent
// handle that hosts hold, so an entry must not move or be freed.
struct OpaqueAudioComponent {
  AudioComponentDescription description;
  CFStringRef name;  // retained
  UInt32 version;
  AudioComponentFactoryFunction factory;
  // Changes when a later component is appended, so it is read and written under the registry's
  // mutex. The other fields are fixed once the entry is linked, which lets the getters read them
  // without the lock.
  OpaqueAudioComponent* next;
};

// What an AudioUnit handle points at. The same pointer goes to the plug-in's Open, so the record
// has to outlive the plug-in's use of it.
struct ComponentInstanceRecord {
  AudioComponent component;
  // Made by the component's factory and passed back as the first argument of each unit call.
  // Deleting the record does not free it; that is left to the plug-in.
  AudioComponentPlugInInterface* plugIn;
};

namespace {

// Registered components stay for the life of the process, as the framework keeps them.
struct Registry {
  std::mutex mutex;
  OpaqueAudioComponent* first = nullptr;
  // Null exactly when first is null. It lets a registration append without walking the list.
  OpaqueAudioComponent* last = nullptr;
};

// Built on first use, so a component registered from another file's static initialiser still finds
// a constructed registry.
Registry& registry() {
  static Registry r;
  return r;
}

// Only want may hold wildcards: a zero in have matches nothing but a zero in want. With want's
// type and manufacturer set and its subtype 0, each subtype of that manufacturer and type matches.
// The component flags and their mask take no part.
bool matches(const AudioComponentDescription& have, const AudioComponentDescription& want) {
  return (want.componentType == 0 || want.componentType == have.componentType) &&
         (want.componentSubType == 0 || want.componentSubType == have.componentSubType) &&
         (want.componentManufacturer == 0 ||
          want.componentManufacturer == have.componentManufacturer);
}

// The unit's function for a selector, of the type that selector's arguments give it.
template <class Function>
Function method(AudioUnit unit, SInt16 selector) {
  // Null means the unit has no such function, which callUnit reports as kAudio_UnimplementedError.
  // A missing unit gives null here too, so callUnit tests for that first to answer
  // kAudio_ParamError instead.
  if (unit == nullptr || unit->plugIn == nullptr || unit->plugIn->Lookup == nullptr) return nullptr;
  // Lookup returns a variadic pointer type. Calling through that would promote a Float32 to
  // double, and some platforms pass variadic arguments differently, so the pointer is cast to the
  // function's fixed signature before the call.
  return reinterpret_cast<Function>(unit->plugIn->Lookup(selector));
}

// The function's type is built from the deduced argument types, so callers pass variables of
// exactly the declared types. AudioUnitSetParameter, for instance, yields OSStatus (*)(void*,
// UInt32, UInt32, UInt32, Float32, UInt32); a literal 0 in place of the offset would deduce int
// and change that signature.
template <class... Arguments>
OSStatus callUnit(AudioUnit unit, SInt16 selector, Arguments... arguments) {
  if (unit == nullptr) return kAudio_ParamError;
  const auto function = method<OSStatus (*)(void*, Arguments...)>(unit, selector);
  if (function == nullptr) return kAudio_UnimplementedError;
  return function(unit->plugIn, arguments...);
}

}  // namespace

// Descriptions are not compared with those already listed: registering the same one twice makes
// two entries, and AudioComponentFindNext returns both in turn.
AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                      UInt32 inVersion, AudioComponentFactoryFunction inFactory) noexcept {
  if (inDesc == nullptr || inFactory == nullptr) return nullptr;
  // The function is noexcept, so a throwing new would end the process; nothrow turns lack of
  // memory into a null result.
  auto* component = new (std::nothrow) OpaqueAudioComponent{*inDesc, inName, inVersion, inFactory, nullptr};
  if (component == nullptr) return nullptr;
  // Retained only once the entry exists, so the failed allocation above has nothing to release.
  if (inName != nullptr) CFRetain(inName);
  Registry& r = registry();
  // The lock covers just the linking. In an empty list the entry becomes first, otherwise it
  // follows the old last; last must move only after that.
  const std::lock_guard lock(r.mutex);
  (r.last != nullptr ? r.last->next : r.first) = component;
  r.last = component;
  return component;
}

// Hosts walk the matches by passing each result back in: null gives the first match, that match
// gives the second, and so on until null comes back.
AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                      const AudioComponentDescription* inDesc) noexcept {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  // The search starts after inComponent, so the same component is not returned twice. A null
  // inDesc accepts any entry.
  for (AudioComponent c = inComponent != nullptr ? inComponent->next : r.first; c != nullptr; c = c->next)
    if (inDesc == nullptr || matches(c->description, *inDesc)) return c;
  return nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                      AudioComponentDescription* outDesc) noexcept {
  if (inComponent == nullptr || outDesc == nullptr) return kAudio_ParamError;
  *outDesc = inComponent->description;
  return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion) noexcept {
  if (inComponent == nullptr || outVersion == nullptr) return kAudio_ParamError;
  *outVersion = inComponent->version;
  return noErr;
}

// The caller owns the returned reference and releases it with CFRelease. A component registered
// without a name gives noErr and a null name, so the status alone does not prove there is one.
OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName) noexcept {
  if (inComponent == nullptr || outName == nullptr) return kAudio_ParamError;
  *outName = inComponent->name != nullptr ? static_cast<CFStringRef>(CFRetain(inComponent->name)) : nullptr;
  return noErr;
}

// Runs in a fixed order: the factory makes the interface, the record is built around it, then Open
// receives both. The handle is published only after Open succeeds, so the early clearing of
// *outInstance holds on each failure path.
OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                   AudioComponentInstance* outInstance) noexcept {
  if (outInstance == nullptr) return kAudio_ParamError;
  *outInstance = nullptr;
  if (inComponent == nullptr) return kAudio_ParamError;
  // The factory gets the component's registered description, not the possibly wildcarded one a
  // host searched with.
  AudioComponentPlugInInterface* plugIn = inComponent->factory(&inComponent->description);
  if (plugIn == nullptr || plugIn->Open == nullptr) return kAudioUnitErr_FailedInitialization;
  auto* instance = new (std::nothrow) ComponentInstanceRecord{inComponent, plugIn};
  if (instance == nullptr) return kAudio_MemFullError;
  // A plug-in whose Open fails has already freed what its factory made.
  const OSStatus status = plugIn->Open(plugIn, instance);
  if (status != noErr) {
    delete instance;
    return status;
  }
  *outInstance = instance;
  return noErr;
}

// The handle is dead afterwards even if Close returns an error: the status is passed on, but the
// record is deleted either way.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) noexcept {
  if (inInstance == nullptr) return kAudio_ParamError;
  // Close comes before the delete because the plug-in was given this record in Open and may still
  // use it while closing.
  const OSStatus status = inInstance->plugIn->Close(inInstance->plugIn);
  delete inInstance;
  return status;
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance) noexcept {
  return inInstance != nullptr ? inInstance->component : nullptr;
}

// Asks Lookup without calling the function it returns. A null instance answers false through the
// checks in method().
Boolean AudioComponentInstanceCanDo(AudioComponentInstance inInstance, SInt16 inSelectorID) noexcept {
  return method<AudioComponentMethod>(inInstance, inSelectorID) != nullptr;
}

// With no further arguments the function type is just OSStatus (*)(void*), the interface being its
// only argument.
OSStatus AudioUnitInitialize(AudioUnit inUnit) noexcept {
  return callUnit(inUnit, kAudioUnitInitializeSelect);
}

OSStatus AudioUnitUninitialize(AudioUnit inUnit) noexcept {
  return callUnit(inUnit, kAudioUnitUninitializeSelect);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, UInt32* outDataSize,
                                  Boolean* outWritable) noexcept {
  return callUnit(inUnit, kAudioUnitGetPropertyInfoSelect, inID, inScope, inElement, outDataSize,
                  outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize) noexcept {
  return callUnit(inUnit, kAudioUnitGetPropertySelect, inID, inScope, inElement, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize) noexcept {
  return callUnit(inUnit, kAudioUnitSetPropertySelect, inID, inScope, inElement, inData, inDataSize);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit inUnit, AudioUnitPropertyID inID,
                                      AudioUnitPropertyListenerProc inProc, void* inProcUserData) noexcept {
  // No scope or element is passed: a listener is registered for the property as a whole and learns
  // from its own arguments where the change happened.
  return callUnit(inUnit, kAudioUnitAddPropertyListenerSelect, inID, inProc, inProcUserData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit inUnit, AudioUnitPropertyID inID,
                                                     AudioUnitPropertyListenerProc inProc,
                                                     void* inProcUserData) noexcept {
  return callUnit(inUnit, kAudioUnitRemovePropertyListenerWithUserDataSelect, inID, inProc,
                  inProcUserData);
}

OSStatus AudioUnitAddRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData) noexcept {
  return callUnit(inUnit, kAudioUnitAddRenderNotifySelect, inProc, inProcUserData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit inUnit, AURenderCallback inProc, void* inProcUserData) noexcept {
  return callUnit(inUnit, kAudioUnitRemoveRenderNotifySelect, inProc, inProcUserData);
}

OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue) noexcept {
  return callUnit(inUnit, kAudioUnitGetParameterSelect, inID, inScope, inElement, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames) noexcept {
  // inValue is deduced as Float32 and reaches the unit as one, without promotion to double.
  return callUnit(inUnit, kAudioUnitSetParameterSelect, inID, inScope, inElement, inValue,
                  inBufferOffsetInFrames);
}

OSStatus AudioUnitScheduleParameters(AudioUnit inUnit, const AudioUnitParameterEvent* inParameterEvent,
                                     UInt32 inNumParamEvents) noexcept {
  return callUnit(inUnit, kAudioUnitScheduleParametersSelect, inParameterEvent, inNumParamEvents);
}

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData) noexcept {
  // The flags and buffer list go through as the caller's own pointers, so whatever the unit writes
  // there is visible to the host on return.
  return callUnit(inUnit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber,
                  inNumberFrames, ioData);
}

OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement) noexcept {
  return callUnit(inUnit, kAudioUnitResetSelect, inScope, inElement);
}
