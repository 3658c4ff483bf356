#pragma once
// The Core Foundation calls an Audio Unit and its host use: strings (constant and created),
// numbers, data, dictionaries and arrays, the objects of saved state and of parameter
// information. Apple's names, argument orders and ownership rules: a Create or Copy call gives
// the caller one reference, a Get call gives none. Create calls return NULL when memory runs
// out.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFByteOrder.h>

#include <atomic>
#include <cstddef>

// ---- the common header of every object --------------------------------------------------

// The type ids this implementation gives its object types.
inline constexpr CFTypeID __kCFStringTypeID = 7;
inline constexpr CFTypeID __kCFDictionaryTypeID = 18;
inline constexpr CFTypeID __kCFArrayTypeID = 19;
inline constexpr CFTypeID __kCFDataTypeID = 20;
inline constexpr CFTypeID __kCFNumberTypeID = 22;

struct CFRuntimeBase {
  CFTypeID typeID;
  bool isConstant;  // lives for the whole program; never counted, never freed
  std::atomic<CFIndex> retainCount;
};

// Declared ahead: strings take a dictionary of format options.
struct __CFDictionary;
using CFDictionaryRef = const __CFDictionary*;
using CFMutableDictionaryRef = __CFDictionary*;

// ---- strings ----------------------------------------------------------------------------

using CFStringEncoding = UInt32;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

struct __CFString {
  CFRuntimeBase base;
  const char* text;  // UTF-8, NUL-terminated
  CFIndex byteLength;
};

template <std::size_t N>
constexpr __CFString __CFStringMakeConstant(const char (&text)[N]) noexcept {
  return __CFString{{__kCFStringTypeID, true, 0}, text, static_cast<CFIndex>(N - 1)};
}

// A string with the program's lifetime, as the framework's CFSTR gives one; like Apple's it
// takes a string literal only.
#define CFSTR(cStr)                                                              \
  ([]() noexcept -> CFStringRef {                                                \
    static const __CFString constantString = __CFStringMakeConstant("" cStr ""); \
    return &constantString;                                                      \
  }())

CFTypeID CFStringGetTypeID() noexcept;
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding) noexcept;
// The format's conversions are those of printf; formatOptions (a locale's options) is ignored.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     CFStringRef format, ...) noexcept;
// Copies the text and its terminating NUL into buffer; false when it does not fit in
// bufferSize bytes or cannot be given in the encoding (UTF-8, or ASCII for ASCII text).
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) noexcept;
CFIndex CFStringGetLength(CFStringRef theString) noexcept;

// ---- numbers ----------------------------------------------------------------------------

struct __CFNumber;
using CFNumberRef = const __CFNumber*;
using CFNumberType = CFIndex;
inline constexpr CFNumberType kCFNumberSInt8Type = 1;
inline constexpr CFNumberType kCFNumberSInt16Type = 2;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;
inline constexpr CFNumberType kCFNumberFloat32Type = 5;
inline constexpr CFNumberType kCFNumberFloat64Type = 6;
inline constexpr CFNumberType kCFNumberCharType = 7;
inline constexpr CFNumberType kCFNumberShortType = 8;
inline constexpr CFNumberType kCFNumberIntType = 9;
inline constexpr CFNumberType kCFNumberLongType = 10;
inline constexpr CFNumberType kCFNumberLongLongType = 11;
inline constexpr CFNumberType kCFNumberFloatType = 12;
inline constexpr CFNumberType kCFNumberDoubleType = 13;
inline constexpr CFNumberType kCFNumberCFIndexType = 14;
inline constexpr CFNumberType kCFNumberNSIntegerType = 15;
inline constexpr CFNumberType kCFNumberCGFloatType = 16;

// A number holds an integer (up to 64 bits) or a floating-point value (Float64), as it was
// made; a property list read from a file gives either kind.
CFTypeID CFNumberGetTypeID() noexcept;
// NULL for a type that is none of the above.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType,
                           const void* valuePtr) noexcept;
Boolean CFNumberIsFloatType(CFNumberRef number) noexcept;
// Converts to the type asked for, and is false when that loses anything: an integer that does
// not fit (valuePtr then holds it truncated to the type's width), a floating-point value asked
// for as an integer that is not whole or lies outside the type (truncated toward zero and held
// within the type's range; NaN gives 0), an integer asked for as Float32 or Float64 that the
// type does not hold exactly, a Float64 asked for as Float32 that changes by rounding.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) noexcept;

// ---- data -------------------------------------------------------------------------------

struct __CFData;
using CFDataRef = const __CFData*;
using CFMutableDataRef = __CFData*;

CFTypeID CFDataGetTypeID() noexcept;
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length) noexcept;
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity) noexcept;
void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) noexcept;
CFIndex CFDataGetLength(CFDataRef theData) noexcept;
// Never NULL for a data object, an empty one included, as on macOS.
const UInt8* CFDataGetBytePtr(CFDataRef theData) noexcept;
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) noexcept;

// ---- dictionaries -----------------------------------------------------------------------

// With the framework's callbacks (kCFTypeDictionaryKeyCallBacks, kCFTypeDictionaryValueCallBacks)
// a dictionary retains its keys or values and compares keys with CFEqual; given NULL it does
// neither, as on macOS: the pointers are kept as they are and keys match by identity alone.
// Any other callback record counts as the framework's.
struct CFDictionaryKeyCallBacks {
  CFIndex version;
};
struct CFDictionaryValueCallBacks {
  CFIndex version;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFDictionaryGetTypeID() noexcept;
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) noexcept;
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFDictionaryRef theDict) noexcept;
// Replaces the value of a key already present.
void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) noexcept;
void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) noexcept;
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) noexcept;
Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) noexcept;
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) noexcept;
// Fills keys and values (either may be NULL), each with room for CFDictionaryGetCount entries.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys,
                                  const void** values) noexcept;

// ---- arrays -----------------------------------------------------------------------------

struct __CFArray;
using CFArrayRef = const __CFArray*;

// Arrays here always retain their values.
struct CFArrayCallBacks {
  CFIndex version;
};
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID() noexcept;
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) noexcept;
CFIndex CFArrayGetCount(CFArrayRef theArray) noexcept;
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) noexcept;

// ---- URLs: the type only (no icon or view bundle is located here) ------------------------

struct __CFURL;
using CFURLRef = const __CFURL*;
