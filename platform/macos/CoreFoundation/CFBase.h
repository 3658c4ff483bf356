#pragma once
// Core Foundation's base: the object reference types, reference counting and type ids. As in
// Apple's framework every object is reference counted, and CFRetain, CFRelease and CFGetTypeID
// of NULL abort the process.

#include <MacTypes.h>

using CFIndex = long;
using CFTypeID = unsigned long;

using CFTypeRef = const void*;
using CFPropertyListRef = CFTypeRef;

struct __CFAllocator;
using CFAllocatorRef = const __CFAllocator*;
struct __CFString;
using CFStringRef = const __CFString*;

CFTypeRef CFRetain(CFTypeRef cf) noexcept;
void CFRelease(CFTypeRef cf) noexcept;
CFIndex CFGetRetainCount(CFTypeRef cf) noexcept;
CFTypeID CFGetTypeID(CFTypeRef cf) noexcept;
// Equal objects of one type: strings by their text, numbers by value, data by their bytes;
// any other objects only when they are the same object.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) noexcept;
