/*
 * Implements strings, numbers, data, dictionaries and arrays as heap records that all begin with
 * the same header. An untyped reference is read through that header first, and its type id selects
 * the record to cast to. A created object starts with a count of one, containers retain what they
 * hold, and the release that takes the count to zero runs destroy, which releases a container's
 * contents in turn. Constant strings skip the counting. Only the count is atomic: contents have no
 * lock, so a change to an object must not overlap another use of it.
 */
#include <CoreFoundation/CoreFoundation.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// The created objects: each type's record follows the common header.
struct __CFNumber {
  // Must stay the first member, here and in the records below, because header() reads an object's
  // address as that of its CFRuntimeBase.
  CFRuntimeBase base;
  // Held at 64 bits whatever type it was created from, so 5 made from an SInt32 equals 5 made from
  // an SInt64.
  SInt64 value;
};
struct __CFData {
  CFRuntimeBase base;
  std::vector<UInt8> bytes;
};
struct __CFDictionary {
  CFRuntimeBase base;
  // Kept in order of insertion and searched from the front. No two keys are equal, since
  // CFDictionarySetValue looks for the key before it adds one.
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;  // both retained
};
struct __CFArray {
  CFRuntimeBase base;
  std::vector<CFTypeRef> values;  // retained
};

// Passed by callers but never read here: the create calls leave their callback parameters unnamed.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};
const CFArrayCallBacks kCFTypeArrayCallBacks{0};

namespace {

const CFRuntimeBase* header(CFTypeRef object) {
  // The framework's own answer to a NULL object: the process ends.
  if (object == nullptr) std::abort();
  return static_cast<const CFRuntimeBase*>(object);
}

// Answers false for NULL where CFGetTypeID would end the process, so CFStringCreateWithFormat can
// return NULL for a NULL format.
bool isOfType(CFTypeRef object, CFTypeID type) {
  return object != nullptr && static_cast<const CFRuntimeBase*>(object)->typeID == type;
}

// Fills the header as not constant with a count of 1, the caller's reference, and turns a failed
// allocation into NULL. Arguments are built before the call, so an exception from making a vector
// is not caught here; CFDataCreate and CFArrayCreate have their own try for that.
template <class Record, class... Fields>
Record* create(CFTypeID type, Fields&&... fields) noexcept {
  try {
    return new Record{{type, false, 1}, std::forward<Fields>(fields)...};
  } catch (...) {
    return nullptr;
  }
}

// Reached only from CFRelease once the count is zero. Constant strings never get here, which
// matters because their text is a literal that delete[] must not touch. Each case deletes through
// the real record type, as the header has no virtual destructor to free a vector; a new object
// type needs its own case.
void destroy(CFTypeRef object) noexcept {
  switch (header(object)->typeID) {
    case __kCFStringTypeID: {
      auto* s = static_cast<const __CFString*>(object);
      delete[] s->text;  // a created string owns its text
      delete s;
      break;
    }
    case __kCFNumberTypeID:
      delete static_cast<const __CFNumber*>(object);
      break;
    case __kCFDataTypeID:
      delete static_cast<const __CFData*>(object);
      break;
    case __kCFDictionaryTypeID: {
      auto* d = static_cast<const __CFDictionary*>(object);
      for (const auto& [key, value] : d->entries) {
        // Can lead back into destroy when this was the last reference, so nested containers are
        // freed level by level.
        CFRelease(key);
        CFRelease(value);
      }
      delete d;
      break;
    }
    case __kCFArrayTypeID: {
      auto* a = static_cast<const __CFArray*>(object);
      for (CFTypeRef value : a->values) CFRelease(value);
      delete a;
      break;
    }
    default:
      break;
  }
}

CFStringRef createString(const char* text, std::size_t length) noexcept {
  // One byte more than the length for the NUL: "abc" takes 4 bytes and has a byteLength of 3.
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  auto* s = create<__CFString>(__kCFStringTypeID, copy, static_cast<CFIndex>(length));
  // The record owns the copy only once it exists, so a failed create leaves it to be freed here.
  if (s == nullptr) delete[] copy;
  return s;
}

}  // namespace

CFTypeRef CFRetain(CFTypeRef cf) noexcept {
  // Relaxed order is enough: the caller already holds a reference, so the object cannot vanish
  // during the call.
  if (!header(cf)->isConstant)
    const_cast<CFRuntimeBase*>(header(cf))->retainCount.fetch_add(1, std::memory_order_relaxed);
  return cf;
}

void CFRelease(CFTypeRef cf) noexcept {
  if (header(cf)->isConstant) return;
  auto* h = const_cast<CFRuntimeBase*>(header(cf));
  // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
  // Acquire-release order makes what other threads wrote before their own release visible to the
  // thread that destroys.
  if (h->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(cf);
}

CFIndex CFGetRetainCount(CFTypeRef cf) noexcept {
  // A constant's stored count is 0 and never changes, so 2^62 is reported in its place, a number
  // no real count comes near.
  return header(cf)->isConstant ? CFIndex{1} << 62 : header(cf)->retainCount.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf) noexcept { return header(cf)->typeID; }
CFTypeID CFStringGetTypeID() noexcept { return __kCFStringTypeID; }
CFTypeID CFNumberGetTypeID() noexcept { return __kCFNumberTypeID; }
CFTypeID CFDataGetTypeID() noexcept { return __kCFDataTypeID; }
CFTypeID CFDictionaryGetTypeID() noexcept { return __kCFDictionaryTypeID; }
CFTypeID CFArrayGetTypeID() noexcept { return __kCFArrayTypeID; }

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) noexcept {
  // Stands before the type test, so two NULLs compare equal, while NULL against an object goes on
  // to CFGetTypeID and aborts.
  if (cf1 == cf2) return true;
  if (CFGetTypeID(cf1) != CFGetTypeID(cf2)) return false;
  switch (CFGetTypeID(cf1)) {
    case __kCFStringTypeID: {
      auto* x = static_cast<CFStringRef>(cf1);
      auto* y = static_cast<CFStringRef>(cf2);
      // The lengths are compared first because memcmp reads the same number of bytes from both
      // sides.
      return x->byteLength == y->byteLength &&
             std::memcmp(x->text, y->text, static_cast<std::size_t>(x->byteLength)) == 0;
    }
    case __kCFNumberTypeID:
      return static_cast<CFNumberRef>(cf1)->value == static_cast<CFNumberRef>(cf2)->value;
    case __kCFDataTypeID:
      return static_cast<CFDataRef>(cf1)->bytes == static_cast<CFDataRef>(cf2)->bytes;
    default:
      return false;
  }
}

// ---- strings ----------------------------------------------------------------------------

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr,
                                      CFStringEncoding encoding) noexcept {
  // ASCII text is also UTF-8, so both encodings can be stored byte for byte.
  if (cStr == nullptr || (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII))
    return nullptr;
  return createString(cStr, std::strlen(cStr));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFTypeRef, CFStringRef format, ...) noexcept {
  if (!isOfType(format, __kCFStringTypeID)) return nullptr;
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The text is formatted twice, once to measure and once to write. The first pass uses up its
  // argument list, so the second needs a copy taken beforehand.
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format->text, arguments);
  va_end(arguments);
  CFStringRef result = nullptr;
  // vsnprintf reports a formatting error as a negative length; the result then stays NULL.
  if (length >= 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format->text, again);
    result = createString(text.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
  return result;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) noexcept {
  // Equality fails too, since the NUL needs a byte: "abc" fits in 4 bytes but not in 3. On any
  // false return the buffer is left untouched.
  if (CFGetTypeID(theString) != __kCFStringTypeID || buffer == nullptr ||
      bufferSize <= theString->byteLength)
    return false;
  if (encoding == kCFStringEncodingASCII) {
    for (CFIndex i = 0; i < theString->byteLength; ++i)
      if (static_cast<unsigned char>(theString->text[i]) > 0x7F) return false;
  } else if (encoding != kCFStringEncodingUTF8) {
    return false;
  }
  std::memcpy(buffer, theString->text, static_cast<std::size_t>(theString->byteLength));
  buffer[theString->byteLength] = '\0';
  return true;
}

CFIndex CFStringGetLength(CFStringRef theString) noexcept {
  // Characters, not bytes: every byte that does not continue a UTF-8 sequence.
  if (CFGetTypeID(theString) != __kCFStringTypeID) return 0;
  // The two bytes C3 A9 of "é" count as one: C3 & C0 is C0 and adds 1, A9 & C0 is 80 and adds 0.
  CFIndex characters = 0;
  for (CFIndex i = 0; i < theString->byteLength; ++i)
    characters += (static_cast<unsigned char>(theString->text[i]) & 0xC0) != 0x80;
  return characters;
}

// ---- numbers ----------------------------------------------------------------------------

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) noexcept {
  if (valuePtr == nullptr) return nullptr;
  SInt64 value = 0;
  if (theType == kCFNumberSInt32Type) {
    SInt32 v;
    // Copied rather than dereferenced, so valuePtr need not be aligned. The assignment that
    // follows extends the sign, so -1 stays -1.
    std::memcpy(&v, valuePtr, sizeof v);
    value = v;
  } else if (theType == kCFNumberSInt64Type) {
    std::memcpy(&value, valuePtr, sizeof value);
  } else {
    return nullptr;
  }
  return create<__CFNumber>(__kCFNumberTypeID, value);
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) noexcept {
  if (CFGetTypeID(number) != __kCFNumberTypeID || valuePtr == nullptr) return false;
  if (theType == kCFNumberSInt64Type) {
    std::memcpy(valuePtr, &number->value, sizeof number->value);
    return true;
  }
  if (theType == kCFNumberSInt32Type) {
    // 4294967297, or 2^32 + 1, is written as 1, and the comparison with the full value then
    // returns false.
    const auto v = static_cast<SInt32>(number->value);
    std::memcpy(valuePtr, &v, sizeof v);
    return v == number->value;
  }
  return false;
}

// ---- data -------------------------------------------------------------------------------

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) noexcept {
  // NULL with a length of 0 is accepted and gives an empty object.
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  try {
    return create<__CFData>(__kCFDataTypeID, std::vector<UInt8>(bytes, bytes + length));
  } catch (...) {
    return nullptr;
  }
}

// The capacity is ignored; the bytes grow as they are appended.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) noexcept {
  return create<__CFData>(__kCFDataTypeID, std::vector<UInt8>{});
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) noexcept {
  if (CFGetTypeID(theData) != __kCFDataTypeID || length <= 0 || bytes == nullptr) return;
  try {
    // The source must not lie inside theData itself, since insert does not allow a range from its
    // own vector. Growth may move the bytes, so pointers from CFDataGetBytePtr have to be fetched
    // again after an append.
    theData->bytes.insert(theData->bytes.end(), bytes, bytes + length);
  } catch (...) {
  }
}

CFIndex CFDataGetLength(CFDataRef theData) noexcept {
  return CFGetTypeID(theData) == __kCFDataTypeID ? static_cast<CFIndex>(theData->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) noexcept {
  return CFGetTypeID(theData) == __kCFDataTypeID ? theData->bytes.data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) noexcept {
  return CFGetTypeID(theData) == __kCFDataTypeID ? theData->bytes.data() : nullptr;
}

// ---- dictionaries -----------------------------------------------------------------------

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) noexcept {
  return create<__CFDictionary>(__kCFDictionaryTypeID,
                                std::vector<std::pair<CFTypeRef, CFTypeRef>>{});
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef theDict) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID) return nullptr;
  CFMutableDictionaryRef copy = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
  if (copy == nullptr) return nullptr;
  try {
    // Copies bare pointers and counts nothing yet. The retains follow only once the copy has
    // succeeded, so the release in the handler has no references to give back.
    copy->entries = theDict->entries;
  } catch (...) {
    CFRelease(copy);
    return nullptr;
  }
  for (const auto& [key, value] : copy->entries) {
    CFRetain(key);
    CFRetain(value);
  }
  return copy;
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID || key == nullptr || value == nullptr) return;
  for (auto& [k, v] : theDict->entries) {
    if (CFEqual(k, key)) {
      // Retained before the old value is released: setting the value already stored could
      // otherwise free it in between. The stored key stays, and the new key is not retained.
      CFRetain(value);
      CFRelease(v);
      v = value;
      return;
    }
  }
  try {
    // Added before the retains, so a failed allocation returns with the counts of key and value
    // unchanged.
    theDict->entries.emplace_back(key, value);
  } catch (...) {
    return;
  }
  CFRetain(key);
  CFRetain(value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID || key == nullptr) return;
  auto& entries = theDict->entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (CFEqual(it->first, key)) {
      // Copied out because erase invalidates the iterator. The releases come last, when the
      // dictionary no longer refers to either object.
      const auto [k, v] = *it;
      entries.erase(it);
      CFRelease(k);
      CFRelease(v);
      return;
    }
  }
}

// The result is borrowed: a caller that keeps it beyond a change to the dictionary, or its
// release, must retain it first.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID || key == nullptr) return nullptr;
  for (const auto& [k, v] : theDict->entries)
    if (CFEqual(k, key)) return v;
  return nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) noexcept {
  // Sound because CFDictionarySetValue refuses NULL values, so NULL can only mean that the key is
  // absent.
  return CFDictionaryGetValue(theDict, key) != nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) noexcept {
  return CFGetTypeID(theDict) == __kCFDictionaryTypeID
             ? static_cast<CFIndex>(theDict->entries.size())
             : 0;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys,
                                  const void** values) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID) return;
  std::size_t i = 0;
  for (const auto& [k, v] : theDict->entries) {
    // Both arrays share one index, so keys[i] belongs to values[i]. Nothing is retained for the
    // caller.
    if (keys != nullptr) keys[i] = k;
    if (values != nullptr) values[i] = v;
    ++i;
  }
}

// ---- arrays -----------------------------------------------------------------------------

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks*) noexcept {
  if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
  __CFArray* array = nullptr;
  try {
    array = create<__CFArray>(__kCFArrayTypeID, std::vector<CFTypeRef>(values, values + numValues));
  } catch (...) {
    return nullptr;
  }
  // Retained only once the array exists, so a failed creation leaves the counts alone. The values
  // must not be NULL, since CFRetain would abort.
  if (array != nullptr)
    for (CFTypeRef value : array->values) CFRetain(value);
  return array;
}

CFIndex CFArrayGetCount(CFArrayRef theArray) noexcept {
  return CFGetTypeID(theArray) == __kCFArrayTypeID ? static_cast<CFIndex>(theArray->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) noexcept {
  // A negative index is ruled out before the cast to an unsigned type, which would turn it into a
  // huge one.
  if (CFGetTypeID(theArray) != __kCFArrayTypeID || idx < 0 ||
      static_cast<std::size_t>(idx) >= theArray->values.size())
    return nullptr;
  return theArray->values[static_cast<std::size_t>(idx)];
}
