#pragma once
// The class-info state a host hands back from a project, checked whole before the SDK reads it.

#include <AudioToolbox/AudioComponent.h>
#include <CoreFoundation/CoreFoundation.h>

// True only for a state this component could have saved: a dictionary of version 0 whose
// type, subtype and manufacturer are the registration's, whose data holds exactly the four
// global parameters (each id once, each value finite) and nothing of another scope, and whose
// element names, if any, are keyed by strings. Everything else the SDK reads from the state
// it checks itself.
bool isOwnClassInfo(CFPropertyListRef state, const AudioComponentDescription& registration);
