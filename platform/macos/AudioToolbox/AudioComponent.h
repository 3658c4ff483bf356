#pragma once
// Audio components as AudioToolbox finds, registers and opens them: the description that
// identifies a component, the plug-in interface its factory returns, and the calls a host
// makes. A component is registered with its factory (a host here does what the framework
// does for a bundle's Info.plist entry), then each instance is made by the factory and opened.

#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

struct AudioComponentDescription {
  OSType componentType;
  OSType componentSubType;
  OSType componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
};

struct OpaqueAudioComponent;
using AudioComponent = OpaqueAudioComponent*;
struct ComponentInstanceRecord;
using AudioComponentInstance = ComponentInstanceRecord*;

// Each selector's function, looked up by the host and called with the arguments of that
// selector (after the plug-in interface itself).
using AudioComponentMethod = OSStatus (*)(void* self, ...);

struct AudioComponentPlugInInterface {
  OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
  OSStatus (*Close)(void* self);
  AudioComponentMethod (*Lookup)(SInt16 selector);
  void* reserved;
};

using AudioComponentFactoryFunction =
    AudioComponentPlugInInterface* (*)(const AudioComponentDescription* inDesc);

// Registers a component for this process: it is found and opened like one from a bundle.
// Returns NULL if the description or the factory is missing.
AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                      UInt32 inVersion, AudioComponentFactoryFunction inFactory) noexcept;
// The next registered component after inComponent (NULL: the first) matching inDesc; a zero
// field of inDesc matches anything.
AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                      const AudioComponentDescription* inDesc) noexcept;
OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                      AudioComponentDescription* outDesc) noexcept;
OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion) noexcept;
OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName) noexcept;

// Calls the factory and opens the instance it makes; on failure *outInstance is NULL.
OSStatus AudioComponentInstanceNew(AudioComponent inComponent,
                                   AudioComponentInstance* outInstance) noexcept;
// Closes the instance and frees what the framework holds for it.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) noexcept;
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance) noexcept;
Boolean AudioComponentInstanceCanDo(AudioComponentInstance inInstance, SInt16 inSelectorID) noexcept;
