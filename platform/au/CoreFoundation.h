#pragma once
// The few Core Foundation types an Audio Unit touches: constant and created strings, and the
// property-list objects of saved state (numbers, data, dictionaries). Apple's names and
// calling conventions; reference counted; CFRelease of a constant string does nothing.

#include <atomic>
#include <cstddef>

#include "CoreAudioTypes.h"

using CFIndex = long;
using CFTypeID = unsigned long;
using CFTypeRef = const void*;
using CFAllocatorRef = const void*;
using CFStringEncoding = UInt32;
using CFNumberType = CFIndex;

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;  // the only allocator here
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;

// Every object begins with this; the type id says what follows.
struct CFRuntimeBase {
  CFTypeID typeID;
  bool isConstant;  // lives for the whole program, never counted
  std::atomic<CFIndex> retainCount;
};

struct __CFString {
  CFRuntimeBase base;
  const char* text;  // UTF-8, NUL-terminated
  CFIndex byteLength;
};

struct __CFNumber;
struct __CFData;
struct __CFDictionary;
struct __CFArray;

using CFStringRef = const __CFString*;
using CFNumberRef = const __CFNumber*;
using CFDataRef = const __CFData*;
using CFDictionaryRef = const __CFDictionary*;
using CFMutableDictionaryRef = __CFDictionary*;
using CFArrayRef = const __CFArray*;
using CFPropertyListRef = CFTypeRef;

inline constexpr CFTypeID kCFStringTypeID = 7;
inline constexpr CFTypeID kCFNumberTypeID = 22;
inline constexpr CFTypeID kCFDataTypeID = 20;
inline constexpr CFTypeID kCFDictionaryTypeID = 18;

template <std::size_t N>
constexpr __CFString cfConstantString(const char (&text)[N]) {
  return __CFString{{kCFStringTypeID, true, 0}, text, static_cast<CFIndex>(N - 1)};
}

// A string constant with the program's lifetime, as Core Foundation's CFSTR gives one. It has
// to be a macro: the frameworks' CFSTR is one, and code written for them spells it so.
#define CFSTR(cStr) ([]() -> CFStringRef {                     \
  static const __CFString constantString = cfConstantString("" cStr ""); \
  return &constantString;                                      \
}())

// Dictionaries here always retain their keys and values; the callback records exist so that
// calls spelled as on macOS compile unchanged.
struct CFDictionaryKeyCallBacks {
  CFIndex version;
};
struct CFDictionaryValueCallBacks {
  CFIndex version;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// Null in gives null out or 0 everywhere below; nothing throws. Create functions return null
// when memory runs out.
CFTypeRef CFRetain(CFTypeRef object) noexcept;
void CFRelease(CFTypeRef object) noexcept;
CFTypeID CFGetTypeID(CFTypeRef object) noexcept;
CFTypeID CFStringGetTypeID() noexcept;
CFTypeID CFNumberGetTypeID() noexcept;
CFTypeID CFDataGetTypeID() noexcept;
CFTypeID CFDictionaryGetTypeID() noexcept;
Boolean CFEqual(CFTypeRef a, CFTypeRef b) noexcept;

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text,
                                      CFStringEncoding encoding) noexcept;
// Copies the string and its terminating NUL into buffer; false, with nothing promised about
// the buffer, when it does not fit in bufferSize bytes or the encoding is not UTF-8.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) noexcept;
CFIndex CFStringGetLength(CFStringRef string) noexcept;

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) noexcept;
// False when the type is unknown or the value does not fit it.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) noexcept;

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) noexcept;
CFIndex CFDataGetLength(CFDataRef data) noexcept;
const UInt8* CFDataGetBytePtr(CFDataRef data) noexcept;

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) noexcept;
// Keys are strings, compared by content. Setting an existing key replaces its value.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key,
                          const void* value) noexcept;
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) noexcept;
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) noexcept;
