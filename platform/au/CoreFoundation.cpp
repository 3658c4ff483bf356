/*
 * Reference-counted strings, numbers, data and dictionaries behind functions that do not throw.
 * Create functions go through one template that fills the common header with a count of 1.
 * CFRetain and CFRelease move that count, and the last release hands the object to destroy, which
 * picks the record type by its id and, for a dictionary, releases the contents in turn. Accessors
 * check the type id first, so an object of another type gives null, 0 or false. Counts are atomic,
 * but dictionary entries have no lock.
 */
#include "CoreFoundation.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// The created objects: each type's record follows the common header.
struct __CFNumber {
  CFRuntimeBase base;
  SInt64 value;
};
struct __CFData {
  CFRuntimeBase base;
  std::vector<UInt8> bytes;
};
struct __CFDictionary {
  CFRuntimeBase base;
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;  // both retained
};

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};

namespace {

// Valid because each record has its CFRuntimeBase as first member; a new record type must keep it
// there.
const CFRuntimeBase* header(CFTypeRef object) { return static_cast<const CFRuntimeBase*>(object); }

bool isOfType(CFTypeRef object, CFTypeID type) {
  return object != nullptr && header(object)->typeID == type;
}

template <class Record, class... Fields>
Record* create(CFTypeID type, Fields&&... fields) noexcept {
  try {
    // The count of 1 is the caller's own reference, to be given up with CFRelease.
    return new Record{{type, false, 1}, std::forward<Fields>(fields)...};
  } catch (...) {
    return nullptr;
  }
}

// Reached only from CFRelease when the count runs out, so constant strings, whose text is a
// literal, never get here. A new type needs a case of its own, or its objects are never freed.
void destroy(CFTypeRef object) {
  switch (header(object)->typeID) {
    case kCFStringTypeID: {
      auto* s = static_cast<const __CFString*>(object);
      delete[] s->text;  // a created string owns its text
      delete s;
      break;
    }
    case kCFNumberTypeID:
      delete static_cast<const __CFNumber*>(object);
      break;
    case kCFDataTypeID:
      delete static_cast<const __CFData*>(object);
      break;
    case kCFDictionaryTypeID: {
      auto* d = static_cast<const __CFDictionary*>(object);
      for (const auto& [key, value] : d->entries) {
        CFRelease(key);
        CFRelease(value);
      }
      delete d;
      break;
    }
    default:
      break;
  }
}

}  // namespace

CFTypeRef CFRetain(CFTypeRef object) noexcept {
  // Relaxed order is enough, since the caller already holds a reference that keeps the object
  // alive.
  if (object != nullptr && !header(object)->isConstant)
    const_cast<CFRuntimeBase*>(header(object))->retainCount.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void CFRelease(CFTypeRef object) noexcept {
  if (object == nullptr || header(object)->isConstant) return;
  auto* h = const_cast<CFRuntimeBase*>(header(object));
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
  // acquire-release order makes other threads' earlier use of the object finish before it is
  // destroyed.
  if (h->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(object);
}

CFTypeID CFGetTypeID(CFTypeRef object) noexcept { return object ? header(object)->typeID : 0; }
CFTypeID CFStringGetTypeID() noexcept { return kCFStringTypeID; }
CFTypeID CFNumberGetTypeID() noexcept { return kCFNumberTypeID; }
CFTypeID CFDataGetTypeID() noexcept { return kCFDataTypeID; }
CFTypeID CFDictionaryGetTypeID() noexcept { return kCFDictionaryTypeID; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b) noexcept {
  // Two nulls are not equal; the same object is equal to itself whatever its type.
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr || CFGetTypeID(a) != CFGetTypeID(b)) return false;
  switch (CFGetTypeID(a)) {
    case kCFStringTypeID: {
      auto* x = static_cast<CFStringRef>(a);
      auto* y = static_cast<CFStringRef>(b);
      return x->byteLength == y->byteLength &&
             std::memcmp(x->text, y->text, static_cast<std::size_t>(x->byteLength)) == 0;
    }
    case kCFNumberTypeID:
      return static_cast<CFNumberRef>(a)->value == static_cast<CFNumberRef>(b)->value;
    case kCFDataTypeID:
      return static_cast<CFDataRef>(a)->bytes == static_cast<CFDataRef>(b)->bytes;
    // Dictionaries land here, so two distinct ones compare unequal even with the same entries.
    default:
      return false;
  }
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text,
                                      CFStringEncoding encoding) noexcept {
  if (text == nullptr || encoding != kCFStringEncodingUTF8) return nullptr;
  const std::size_t length = std::strlen(text);
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length + 1);
  auto* s = create<__CFString>(kCFStringTypeID, copy, static_cast<CFIndex>(length));
  // A failed create has not taken over the text, so it is freed here; after success destroy frees
  // it.
  if (s == nullptr) delete[] copy;
  return s;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) noexcept {
  // The size must exceed the byte length to leave room for the NUL: a 3-byte string needs 4 bytes.
  if (!isOfType(string, kCFStringTypeID) || buffer == nullptr ||
      encoding != kCFStringEncodingUTF8 || bufferSize <= string->byteLength)
    return false;
  std::memcpy(buffer, string->text, static_cast<std::size_t>(string->byteLength));
  buffer[string->byteLength] = '\0';
  return true;
}

CFIndex CFStringGetLength(CFStringRef string) noexcept {
  return isOfType(string, kCFStringTypeID) ? string->byteLength : 0;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) noexcept {
  if (valuePtr == nullptr) return nullptr;
  SInt64 value = 0;
  if (type == kCFNumberSInt32Type) {
    // Copying by memcpy asks no alignment of valuePtr; widening to 64 bits then keeps the sign.
    SInt32 v;
    std::memcpy(&v, valuePtr, sizeof v);
    value = v;
  } else if (type == kCFNumberSInt64Type) {
    std::memcpy(&value, valuePtr, sizeof value);
  } else {
    return nullptr;
  }
  return create<__CFNumber>(kCFNumberTypeID, value);
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) noexcept {
  if (!isOfType(number, kCFNumberTypeID) || valuePtr == nullptr) return false;
  if (type == kCFNumberSInt64Type) {
    std::memcpy(valuePtr, &number->value, sizeof number->value);
    return true;
  }
  if (type == kCFNumberSInt32Type) {
    const auto v = static_cast<SInt32>(number->value);
    std::memcpy(valuePtr, &v, sizeof v);
    // The narrowed value has been written even when this returns false: a stored 4294967301 (2^32
    // + 5) leaves 5 in the caller's variable.
    return v == number->value;
  }
  return false;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) noexcept {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  try {
    // The vector is built before create is entered, so running out of memory there is caught by
    // this function's handler, not by create's.
    return create<__CFData>(kCFDataTypeID, std::vector<UInt8>(bytes, bytes + length));
  } catch (...) {
    return nullptr;
  }
}

CFIndex CFDataGetLength(CFDataRef data) noexcept {
  return isOfType(data, kCFDataTypeID) ? static_cast<CFIndex>(data->bytes.size()) : 0;
}

// The pointer is borrowed from the object and must not be used after its last release.
const UInt8* CFDataGetBytePtr(CFDataRef data) noexcept {
  return isOfType(data, kCFDataTypeID) ? data->bytes.data() : nullptr;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) noexcept {
  // The capacity and callback arguments are ignored; entries grow as needed.
  return create<__CFDictionary>(kCFDictionaryTypeID,
                                 std::vector<std::pair<CFTypeRef, CFTypeRef>>{});
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key,
                          const void* value) noexcept {
  if (!isOfType(dictionary, kCFDictionaryTypeID) || !isOfType(key, kCFStringTypeID) ||
      value == nullptr)
    return;
  for (auto& [k, v] : dictionary->entries) {
    if (CFEqual(k, key)) {
      // Retain before release: if value is the object already stored and the dictionary holds its
      // only reference, the reverse order would destroy it first.
      CFRetain(value);
      CFRelease(v);
      v = value;
      return;
    }
  }
  // References are taken only once the entry is in place, so a failed allocation leaves the
  // dictionary and both counts as they were.
  try {
    dictionary->entries.emplace_back(key, value);
  } catch (...) {
    return;
  }
  CFRetain(key);
  CFRetain(value);
}

// A linear search that returns a borrowed value: a caller keeping it beyond the entry's
// replacement or the dictionary's end must retain it.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) noexcept {
  if (!isOfType(dictionary, kCFDictionaryTypeID) || key == nullptr) return nullptr;
  for (const auto& [k, v] : dictionary->entries)
    if (CFEqual(k, key)) return v;
  return nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) noexcept {
  return isOfType(dictionary, kCFDictionaryTypeID)
             ? static_cast<CFIndex>(dictionary->entries.size())
             : 0;
}
