#include "au/SavedStateCheck.h"

#include <AudioToolbox/AudioUnitProperties.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/parameters.h"

namespace {

bool isOfType(CFTypeRef object, CFTypeID type) {
  return object != nullptr && CFGetTypeID(object) == type;
}

std::optional<SInt32> numberAt(CFDictionaryRef state, CFStringRef key) {
  const auto* number = static_cast<CFNumberRef>(CFDictionaryGetValue(state, key));
  SInt32 value = 0;
  if (!isOfType(number, CFNumberGetTypeID()) || !CFNumberGetValue(number, kCFNumberSInt32Type, &value))
    return std::nullopt;
  return value;
}

bool numberIs(CFDictionaryRef state, CFStringRef key, UInt32 expected) {
  const std::optional<SInt32> value = numberAt(state, key);
  return value && std::bit_cast<UInt32>(*value) == expected;
}

UInt32 bigEndianWord(const UInt8* bytes) {
  return UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | UInt32(bytes[3]);
}

// The SDK's encoding of the global scope: scope, element and count, then (id, value bits)
// pairs, every word big-endian. Ours holds element 0 with the four parameters.
bool isOwnParameterData(CFTypeRef entry) {
  constexpr std::size_t kHeaderWords = 3;
  constexpr std::size_t kWordsPerParameter = 2;
  constexpr std::size_t kLength = 4 * (kHeaderWords + kWordsPerParameter * ostrel::kNumParameters);
  if (!isOfType(entry, CFDataGetTypeID())) return false;
  const auto data = static_cast<CFDataRef>(entry);
  if (CFDataGetLength(data) != CFIndex{kLength}) return false;
  const UInt8* bytes = CFDataGetBytePtr(data);
  if (bigEndianWord(bytes) != kAudioUnitScope_Global || bigEndianWord(bytes + 4) != 0 ||
      bigEndianWord(bytes + 8) != UInt32(ostrel::kNumParameters))
    return false;
  std::array<bool, ostrel::kNumParameters> seen{};
  for (std::size_t i = 0; i < ostrel::kNumParameters; ++i) {
    const UInt8* pair = bytes + 4 * (kHeaderWords + kWordsPerParameter * i);
    const UInt32 id = bigEndianWord(pair);
    const auto value = std::bit_cast<Float32>(bigEndianWord(pair + 4));
    // The SDK refuses a host's non-finite value; in a state it can only be damage.
    if (id >= seen.size() || seen[id] || !std::isfinite(value)) return false;
    seen[id] = true;
  }
  return true;
}

bool hasOnlyStringKeys(CFDictionaryRef dictionary) {
  std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(dictionary)));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
  for (const void* key : keys)
    if (!isOfType(key, CFStringGetTypeID())) return false;
  return true;
}

// The SDK reads each scope's names by their keys as strings; a key of another type would
// reach CFStringGetCString, which the framework answers by ending the process.
bool areElementNamesReadable(CFTypeRef entry) {
  if (entry == nullptr) return true;
  if (!isOfType(entry, CFDictionaryGetTypeID())) return true;  // the SDK ignores it
  const auto scopes = static_cast<CFDictionaryRef>(entry);
  std::vector<const void*> values(static_cast<std::size_t>(CFDictionaryGetCount(scopes)));
  CFDictionaryGetKeysAndValues(scopes, nullptr, values.data());
  for (const void* names : values)
    if (isOfType(names, CFDictionaryGetTypeID()) && !hasOnlyStringKeys(static_cast<CFDictionaryRef>(names)))
      return false;
  return true;
}

}  // namespace

bool isOwnClassInfo(CFPropertyListRef state, const AudioComponentDescription& registration) {
  if (!isOfType(state, CFDictionaryGetTypeID())) return false;
  const auto dictionary = static_cast<CFDictionaryRef>(state);
  try {
    return numberIs(dictionary, CFSTR(kAUPresetVersionKey), 0) &&
           numberIs(dictionary, CFSTR(kAUPresetTypeKey), registration.componentType) &&
           numberIs(dictionary, CFSTR(kAUPresetSubtypeKey), registration.componentSubType) &&
           numberIs(dictionary, CFSTR(kAUPresetManufacturerKey), registration.componentManufacturer) &&
           isOwnParameterData(CFDictionaryGetValue(dictionary, CFSTR(kAUPresetDataKey))) &&
           areElementNamesReadable(CFDictionaryGetValue(dictionary, CFSTR(kAUPresetElementNameKey)));
  } catch (...) {
    return false;  // no room for the keys: refused, not thrown
  }
}
