#pragma once
// The parts of AudioToolbox that an Audio Unit and its host use.

#include <AudioToolbox/AUComponent.h>
#include <AudioToolbox/AudioComponent.h>
#include <AudioToolbox/AudioUnitProperties.h>
