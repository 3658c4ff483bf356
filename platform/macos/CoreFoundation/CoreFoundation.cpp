/*
 * Implements reference-counted strings, numbers, data, dictionaries and arrays on the C++ heap.
 * Created objects start with one reference from create(), and CFRelease hands an object to
 * destroy() when its last reference goes, which in turn releases what a container retained. Every
 * record begins with the same header, so the type id read through any object pointer decides how
 * the object is compared, read or freed. Most accessors check that id and give a neutral result
 * for a wrong type, while NULL objects abort in header(). Only the reference count is atomic, so a
 * mutable object must not be changed while another thread uses it.
 */
#include <CoreFoundation/CoreFoundation.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

// The created objects: each type's record follows the common header.
struct __CFNumber {
  // The header has to stay the first member here and in the other records, because header() and
  // isOfType() read it straight through the untyped object pointer.
  CFRuntimeBase base;
  bool isFloat;
  SInt64 integer;  // when not isFloat
  Float64 real;    // when isFloat
};
struct __CFData {
  CFRuntimeBase base;
  // Held by value, so deleting the record frees the bytes. Growing the vector may move them, which
  // ends the life of pointers handed out earlier.
  std::vector<UInt8> bytes;
};
struct __CFDictionary {
  CFRuntimeBase base;
  // Kept in insertion order and searched from the front, so a lookup takes time in proportion to
  // the count. CFDictionarySetValue keeps keys unique and never stores a NULL key or value.
  std::vector<std::pair<const void*, const void*>> entries;
  bool cfKeys;    // keys retained and compared with CFEqual; else neither
  bool cfValues;  // values retained
};
struct __CFArray {
  CFRuntimeBase base;
  std::vector<CFTypeRef> values;  // retained
};

// CFDictionaryCreateMutable looks only at whether it is given a record or NULL, so the contents of
// these records are never read.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};
const CFArrayCallBacks kCFTypeArrayCallBacks{0};

namespace {

const CFRuntimeBase* header(CFTypeRef object) {
  // The framework's own answer to a NULL object: the process ends.
  if (object == nullptr) std::abort();
  return static_cast<const CFRuntimeBase*>(object);
}

// Accepts NULL and answers false, where header() would abort, for callers that want to refuse a
// missing object quietly.
bool isOfType(CFTypeRef object, CFTypeID type) {
  return object != nullptr && static_cast<const CFRuntimeBase*>(object)->typeID == type;
}

// With cfKeys, a string created at run time finds an entry stored under a CFSTR of the same text;
// without it, only the very same pointer matches.
bool sameKey(CFDictionaryRef d, const void* stored, const void* key) {
  return d->cfKeys ? CFEqual(stored, key) : stored == key;
}

// Takes exactly the references that releaseEntry() gives back. Both go by the dictionary's two
// flags, which therefore must not change once it holds entries.
void retainEntry(CFDictionaryRef d, const void* key, const void* value) {
  if (d->cfKeys) CFRetain(key);
  if (d->cfValues) CFRetain(value);
}

void releaseEntry(CFDictionaryRef d, const void* key, const void* value) {
  if (d->cfKeys) CFRelease(key);
  if (d->cfValues) CFRelease(value);
}

// Builds a record with a count of 1, the reference the caller will own. Fields follow the header
// in declaration order, so reordering a record's members means changing each call. The catch
// covers only the allocation and construction done here: an argument that throws while being built
// does so in the caller, before this function is entered.
template <class Record, class... Fields>
Record* create(CFTypeID type, Fields&&... fields) noexcept {
  try {
    return new Record{{type, false, 1}, std::forward<Fields>(fields)...};
  } catch (...) {
    return nullptr;
  }
}

// Runs once, when the count has dropped to zero. Each record must be deleted as its own type,
// since the header has no virtual destructor to find the vector members.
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
      // References go back before the record is deleted, because the loop still reads its entries
      // and flags. A nested container may be destroyed from within this call.
      for (const auto& [key, value] : d->entries) releaseEntry(d, key, value);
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

// Copies length bytes and adds the NUL, which is not counted in byteLength. The caller's buffer
// can be freed straight afterwards.
CFStringRef createString(const char* text, std::size_t length) noexcept {
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  auto* s = create<__CFString>(__kCFStringTypeID, copy, static_cast<CFIndex>(length));
  // The record owns the text only once it exists, so a failed create() leaves the copy to be freed
  // here.
  if (s == nullptr) delete[] copy;
  return s;
}

// Numbers compare by value, whatever types made them: an integer equals a floating-point value
// that is exactly it.
bool numbersEqual(CFNumberRef x, CFNumberRef y) {
  // Two integers are compared as integers, since above 2^53 a Float64 cannot tell neighbours
  // apart: 9007199254740993 would round to 9007199254740992.
  if (!x->isFloat && !y->isFloat) return x->integer == y->integer;
  if (x->isFloat && y->isFloat) return x->real == y->real;
  const CFNumberRef integer = x->isFloat ? y : x;
  const Float64 real = x->isFloat ? x->real : y->real;
  constexpr Float64 kTwoTo63 = 9223372036854775808.0;
  // The range test comes first because converting a Float64 outside SInt64 is undefined; NaN fails
  // it too. For 2.5 the round trip gives 2.0, so it equals no integer, while 3.0 passes and is
  // compared as 3.
  return real >= -kTwoTo63 && real < kTwoTo63 && real == static_cast<Float64>(static_cast<SInt64>(real)) &&
         static_cast<SInt64>(real) == integer->integer;
}

// An integer number's value in an integer type of `bytes` bytes: truncated to its width, and
// whether it fits.
template <class Int>
Boolean storeInteger(SInt64 value, void* valuePtr) {
  // For example, 300 as SInt8 keeps the low eight bits, 44, and widening that back does not give
  // 300, so the result is false.
  const auto v = static_cast<Int>(value);
  std::memcpy(valuePtr, &v, sizeof v);
  return static_cast<SInt64>(v) == value;
}

// A floating-point value in an integer type: truncated toward zero and held within the type
// (NaN gives 0), and whether that is the value itself.
template <class Int>
Boolean storeRealAsInteger(Float64 real, void* valuePtr) {
  static_assert(std::numeric_limits<Int>::is_signed);
  constexpr auto lowest = static_cast<Float64>(std::numeric_limits<Int>::min());
  // Taken from the minimum because the maximum may not be representable: 2^63 - 1 has no exact
  // Float64, but 2^63 does. For SInt8 the bounds are -128 and 128.
  constexpr Float64 above = -lowest;  // the first value past the range: a power of two, exact
  Int v = 0;
  // Only NaN differs from itself. It is taken out first because it would fail both range tests and
  // reach the cast, which is undefined for it.
  if (real != real) {
    v = 0;
  } else if (real < lowest) {
    v = std::numeric_limits<Int>::min();
  } else if (real >= above) {
    v = std::numeric_limits<Int>::max();
  } else {
    // Here the value is known to fit, so the cast only drops the fraction: 127.5 as SInt8 becomes
    // 127, and the comparison below reports it as inexact. 300.0 was already held at 127 above.
    v = static_cast<Int>(real);
  }
  std::memcpy(valuePtr, &v, sizeof v);
  return real == real && real >= lowest && real < above && static_cast<Float64>(v) == real;
}

}  // namespace

CFTypeRef CFRetain(CFTypeRef cf) noexcept {
  // Constant objects are skipped before the const_cast, since CFSTR defines them const and they
  // must not be written. Relaxed order is enough for the increment: the caller already holds a
  // reference that keeps the object alive.
  if (!header(cf)->isConstant)
    const_cast<CFRuntimeBase*>(header(cf))->retainCount.fetch_add(1, std::memory_order_relaxed);
  return cf;
}

void CFRelease(CFTypeRef cf) noexcept {
  if (header(cf)->isConstant) return;
  auto* h = const_cast<CFRuntimeBase*>(header(cf));
  // fetch_sub gives the count before the subtraction, so 1 means this was the last reference. The
  // acquire and release order makes other threads' earlier use of the object complete before it is
  // destroyed.
  if (h->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(cf);
}

CFIndex CFGetRetainCount(CFTypeRef cf) noexcept {
  // A constant's stored count is 0 and never moves, so a huge fixed number stands in for it.
  return header(cf)->isConstant ? CFIndex{1} << 62 : header(cf)->retainCount.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf) noexcept { return header(cf)->typeID; }
CFTypeID CFStringGetTypeID() noexcept { return __kCFStringTypeID; }
CFTypeID CFNumberGetTypeID() noexcept { return __kCFNumberTypeID; }
CFTypeID CFDataGetTypeID() noexcept { return __kCFDataTypeID; }
CFTypeID CFDictionaryGetTypeID() noexcept { return __kCFDictionaryTypeID; }
CFTypeID CFArrayGetTypeID() noexcept { return __kCFArrayTypeID; }

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) noexcept {
  // Identity is settled first, so a number holding NaN equals itself, and two NULLs are equal
  // without reaching the abort that a single NULL meets on the next line.
  if (cf1 == cf2) return true;
  if (CFGetTypeID(cf1) != CFGetTypeID(cf2)) return false;
  switch (CFGetTypeID(cf1)) {
    case __kCFStringTypeID: {
      auto* x = static_cast<CFStringRef>(cf1);
      auto* y = static_cast<CFStringRef>(cf2);
      // Lengths are compared first, which also keeps memcmp within both texts.
      return x->byteLength == y->byteLength &&
             std::memcmp(x->text, y->text, static_cast<std::size_t>(x->byteLength)) == 0;
    }
    case __kCFNumberTypeID:
      return numbersEqual(static_cast<CFNumberRef>(cf1), static_cast<CFNumberRef>(cf2));
    case __kCFDataTypeID:
      return static_cast<CFDataRef>(cf1)->bytes == static_cast<CFDataRef>(cf2)->bytes;
    default:
      return false;
  }
}

// ---- strings ----------------------------------------------------------------------------

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr,
                                      CFStringEncoding encoding) noexcept {
  // ASCII text is already valid UTF-8, so both encodings are stored without conversion and any
  // other is refused.
  if (cStr == nullptr || (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII))
    return nullptr;
  return createString(cStr, std::strlen(cStr));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...) noexcept {
  if (!isOfType(format, __kCFStringTypeID)) return nullptr;
  std::va_list arguments;
  va_start(arguments, format);
  // The first vsnprintf uses up its argument list, so the second pass needs a copy taken before
  // it.
  std::va_list again;
  va_copy(again, arguments);
  // This pass writes nothing and only measures. The format "%d-%s" with 7 and "ab" gives 4, so the
  // buffer below has 5 bytes for the NUL. A negative result marks a formatting error and leaves
  // the answer NULL.
  const int length = std::vsnprintf(nullptr, 0, format->text, arguments);
  va_end(arguments);
  CFStringRef result = nullptr;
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
  // The comparison is <= because the NUL needs a byte too: a text of 5 bytes needs a buffer of at
  // least 6.
  if (CFGetTypeID(theString) != __kCFStringTypeID || buffer == nullptr ||
      bufferSize <= theString->byteLength)
    return false;
  if (encoding == kCFStringEncodingASCII) {
    // The whole text is checked before anything is copied, so a refused call leaves the buffer
    // untouched.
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
  CFIndex characters = 0;
  // Continuation bytes have the form 10xxxxxx. The letter é is stored as C3 A9: C3 counts and A9
  // does not, which gives a length of 1.
  for (CFIndex i = 0; i < theString->byteLength; ++i)
    characters += (static_cast<unsigned char>(theString->text[i]) & 0xC0) != 0x80;
  return characters;
}

// ---- numbers ----------------------------------------------------------------------------

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) noexcept {
  if (valuePtr == nullptr) return nullptr;
  // The argument only selects the type to read; its value is overwritten. memcpy reads exactly
  // that many bytes and asks no alignment of valuePtr. Every integer is then widened to SInt64, so
  // the width it was made with is not remembered.
  const auto integer = [&](auto v) {
    std::memcpy(&v, valuePtr, sizeof v);
    return create<__CFNumber>(__kCFNumberTypeID, false, static_cast<SInt64>(v), Float64{0});
  };
  const auto real = [&](auto v) {
    std::memcpy(&v, valuePtr, sizeof v);
    return create<__CFNumber>(__kCFNumberTypeID, true, SInt64{0}, static_cast<Float64>(v));
  };
  switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return integer(SInt8{});
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return integer(SInt16{});
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return integer(SInt32{});
    case kCFNumberSInt64Type:
    case kCFNumberLongType:  // LP64
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return integer(SInt64{});
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return real(Float32{});
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:  // a double on 64-bit macOS
      return real(Float64{});
    default:
      return nullptr;
  }
}

Boolean CFNumberIsFloatType(CFNumberRef number) noexcept {
  return CFGetTypeID(number) == __kCFNumberTypeID && number->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) noexcept {
  if (CFGetTypeID(number) != __kCFNumberTypeID || valuePtr == nullptr) return false;
  // As in CFNumberCreate, the argument serves only to name the type. The converted value is
  // written even when the result is false.
  const auto asInteger = [&](auto type) -> Boolean {
    using Int = decltype(type);
    return number->isFloat ? storeRealAsInteger<Int>(number->real, valuePtr)
                           : storeInteger<Int>(number->integer, valuePtr);
  };
  const auto asReal = [&](auto type) -> Boolean {
    using Real = decltype(type);
    Real v;
    Boolean exact;
    if (number->isFloat) {
      v = static_cast<Real>(number->real);
      // NaN never compares equal, so the second test lets it count as exact. 0.1 asked for as
      // Float32 rounds to a different value and gives false.
      exact = static_cast<Float64>(v) == number->real || number->real != number->real;
    } else {
      v = static_cast<Real>(number->integer);
      // Exact when converting back gives the integer; 2^63 itself lies outside SInt64.
      exact = static_cast<Float64>(v) < 9223372036854775808.0 &&
              static_cast<SInt64>(v) == number->integer;
    }
    std::memcpy(valuePtr, &v, sizeof v);
    return exact;
  };
  switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return asInteger(SInt8{});
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return asInteger(SInt16{});
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return asInteger(SInt32{});
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return asInteger(SInt64{});
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return asReal(Float32{});
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return asReal(Float64{});
    default:
      return false;
  }
}

// ---- data -------------------------------------------------------------------------------

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) noexcept {
  // NULL with a length of 0 is allowed and makes an empty object.
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  try {
    // The vector is built before create() is entered, so its allocation failure has to be caught
    // here.
    return create<__CFData>(__kCFDataTypeID, std::vector<UInt8>(bytes, bytes + length));
  } catch (...) {
    return nullptr;
  }
}

// The capacity is not used; the object starts empty and grows as bytes are appended.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) noexcept {
  return create<__CFData>(__kCFDataTypeID, std::vector<UInt8>{});
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) noexcept {
  if (CFGetTypeID(theData) != __kCFDataTypeID || length <= 0 || bytes == nullptr) return;
  try {
    // May move the storage, so pointers from CFDataGetBytePtr or CFDataGetMutableBytePtr have to
    // be fetched again afterwards.
    theData->bytes.insert(theData->bytes.end(), bytes, bytes + length);
  } catch (...) {
  }
}

CFIndex CFDataGetLength(CFDataRef theData) noexcept {
  return CFGetTypeID(theData) == __kCFDataTypeID ? static_cast<CFIndex>(theData->bytes.size()) : 0;
}

// An empty vector may give NULL for its storage; the framework gives a pointer even then, and
// callers (Apple's RestoreState among them) take NULL for a failure.
const UInt8* CFDataGetBytePtr(CFDataRef theData) noexcept {
  if (CFGetTypeID(theData) != __kCFDataTypeID) return nullptr;
  // Static, so its address stays valid after the return. It gives a non-NULL pointer for a length
  // of 0, not a byte to read as data.
  static constexpr UInt8 kNoBytes = 0;
  return theData->bytes.empty() ? &kNoBytes : theData->bytes.data();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) noexcept {
  if (CFGetTypeID(theData) != __kCFDataTypeID) return nullptr;
  if (theData->bytes.capacity() == 0) {
    try {
      theData->bytes.reserve(1);  // storage of its own, which the caller may write 0 bytes to
    } catch (...) {
      return nullptr;
    }
  }
  return theData->bytes.data();
}

// ---- dictionaries -----------------------------------------------------------------------

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) noexcept {
  return create<__CFDictionary>(__kCFDictionaryTypeID,
                                std::vector<std::pair<const void*, const void*>>{},
                                keyCallBacks != nullptr, valueCallBacks != nullptr);
}

// The copy keeps the original's callbacks, as the framework's does.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef theDict) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID) return nullptr;
  CFMutableDictionaryRef copy = create<__CFDictionary>(
      __kCFDictionaryTypeID, std::vector<std::pair<const void*, const void*>>{}, theDict->cfKeys,
      theDict->cfValues);
  if (copy == nullptr) return nullptr;
  try {
    copy->entries = theDict->entries;
  } catch (...) {
    // The entries are still empty when the copy fails, so this release frees the new record
    // without giving back references that were never taken.
    CFRelease(copy);
    return nullptr;
  }
  // Copying the vector duplicated bare pointers; the copy now takes references of its own, so
  // either dictionary can be released first.
  for (const auto& [key, value] : copy->entries) retainEntry(copy, key, value);
  return copy;
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID || key == nullptr || value == nullptr) return;
  for (auto& [k, v] : theDict->entries) {
    if (sameKey(theDict, k, key)) {
      if (theDict->cfValues) {
        // Retain comes before release because value may be the object already stored, with the
        // dictionary holding its last reference. The stored key stays, and the new equal key is
        // not retained.
        CFRetain(value);
        CFRelease(v);
      }
      v = value;
      return;
    }
  }
  try {
    // The entry is added before its references are taken, so running out of memory leaves both the
    // dictionary and the counts as they were.
    theDict->entries.emplace_back(key, value);
  } catch (...) {
    return;
  }
  retainEntry(theDict, key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID || key == nullptr) return;
  auto& entries = theDict->entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (sameKey(theDict, it->first, key)) {
      // The pair is copied out because erase() ends the life of the element. The references go
      // back last, when the dictionary no longer points at objects that may be destroyed by it.
      const auto [k, v] = *it;
      entries.erase(it);
      releaseEntry(theDict, k, v);
      return;
    }
  }
}

// The result is borrowed: it lasts only while the dictionary keeps the entry, unless the caller
// retains it.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) noexcept {
  if (CFGetTypeID(theDict) != __kCFDictionaryTypeID || key == nullptr) return nullptr;
  for (const auto& [k, v] : theDict->entries)
    if (sameKey(theDict, k, key)) return v;
  return nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) noexcept {
  // NULL can stand for absence because CFDictionarySetValue refuses NULL values.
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
    // Both arrays share the index, so keys[i] belongs to values[i]. No references are added for
    // the caller.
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
  if (array != nullptr)
    for (CFTypeRef value : array->values) CFRetain(value);
  return array;
}

CFIndex CFArrayGetCount(CFArrayRef theArray) noexcept {
  return CFGetTypeID(theArray) == __kCFArrayTypeID ? static_cast<CFIndex>(theArray->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) noexcept {
  // The negative test comes before the conversion to an unsigned index. As with other Get calls,
  // the value returned is borrowed from the array.
  if (CFGetTypeID(theArray) != __kCFArrayTypeID || idx < 0 ||
      static_cast<std::size_t>(idx) >= theArray->values.size())
    return nullptr;
  return theArray->values[static_cast<std::size_t>(idx)];
}
