// The Core Foundation stand-ins where a host or the SDK depends on Apple's semantics: numbers of
// every type and their lossy conversions, dictionaries made without callbacks, the bytes of empty
// data, and the format call's options argument.

#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// A created object released at the end of the scope.
struct Owned {
  // Takes over the one reference that a Create or Copy call hands its caller, without retaining. A
  // borrowed object put in here would be released once too often.
  explicit Owned(CFTypeRef o) : object(o) {}
  ~Owned() {
    // A failed creation leaves null here, and CFRelease must not be given null.
    if (object != nullptr) CFRelease(object);
  }
  // A copy would release the same reference a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  CFTypeRef object;
};

// The cast checks nothing, since CFTypeRef is a plain const void pointer; pass only objects that
// came from make.
CFNumberRef number(CFTypeRef o) { return static_cast<CFNumberRef>(o); }

// CFNumberCreate reads the value through an untyped pointer, so T must have exactly the size that
// `type` names. The compiler can't catch a mismatch, which is why the cases spell out SInt8{-1} or
// SInt64{1}.
template <class T>
CFNumberRef make(CFNumberType type, T value) {
  return CFNumberCreate(nullptr, type, &value);
}

struct IntegerCase {
  const char* what;
  // A plain function pointer, so the case lambdas can't capture. Each number is created only when
  // its case runs, and the loop's Owned releases it.
  CFNumberRef (*make)();
  // What must be stored even when the conversion loses something and the call returns false.
  SInt32 expected;
  bool exact;
};

// Asked for as SInt32, as the SDK and our saved-state check ask for the class-info numbers.
TEST(CoreFoundationNumber, ConvertsToSInt32AndSaysWhenItLoses) {
  // Usable in the captureless lambda below because it is constexpr and make takes its argument by
  // value; a reference parameter would need a capture.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Wide integers keep their low 32 bits: 2^40 is a multiple of 2^32, so 2^40 + 5 leaves 5. Reals
  // are cut towards zero (-2.75 gives -2), clamp at the SInt32 limits when out of range, and NaN
  // gives 0.
  const IntegerCase cases[] = {
      {"SInt32 -7", [] { return make(kCFNumberSInt32Type, SInt32{-7}); }, -7, true},
      {"SInt8 -1", [] { return make(kCFNumberSInt8Type, SInt8{-1}); }, -1, true},
      {"SInt16 30000", [] { return make(kCFNumberSInt16Type, SInt16{30000}); }, 30000, true},
      {"SInt64 2^40 + 5", [] { return make(kCFNumberSInt64Type, (SInt64{1} << 40) + 5); }, 5, false},
      {"Float64 3.0", [] { return make(kCFNumberFloat64Type, 3.0); }, 3, true},
      {"Float64 1.5", [] { return make(kCFNumberFloat64Type, 1.5); }, 1, false},
      {"Float64 -2.75", [] { return make(kCFNumberDoubleType, -2.75); }, -2, false},
      {"Float64 1e10", [] { return make(kCFNumberFloat64Type, 1e10); }, std::numeric_limits<SInt32>::max(), false},
      {"Float64 -1e300", [] { return make(kCFNumberFloat64Type, -1e300); }, std::numeric_limits<SInt32>::min(), false},
      {"Float64 NaN", [] { return make(kCFNumberFloat64Type, kNaN); }, 0, false},
      {"Float32 2.0", [] { return make(kCFNumberFloat32Type, 2.0f); }, 2, true},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Owned n(c.make());
    ASSERT_NE(n.object, nullptr);
    // No case expects 12345, so a call that stores nothing fails the value check.
    SInt32 value = 12345;
    EXPECT_EQ(CFNumberGetValue(number(n.object), kCFNumberSInt32Type, &value), c.exact);
    EXPECT_EQ(value, c.expected);
  }
}

TEST(CoreFoundationNumber, ConvertsToFloatTypes) {
  struct Case {
    const char* what;
    CFNumberRef (*make)();
    double asFloat64;
    bool exact64;
    bool exact32;
  };
  // A double has 53 significant bits: 2^53 + 1 falls half-way and rounds to the even 2^53, and
  // 2^63 - 1 rounds up to 2^63. 0.1 survives as Float64 but changes when narrowed to Float32.
  const Case cases[] = {
      {"SInt32 -7", [] { return make(kCFNumberSInt32Type, SInt32{-7}); }, -7.0, true, true},
      {"SInt64 2^53 + 1", [] { return make(kCFNumberSInt64Type, (SInt64{1} << 53) + 1); }, 9007199254740992.0, false, false},
      {"SInt64 max", [] { return make(kCFNumberSInt64Type, std::numeric_limits<SInt64>::max()); }, 9223372036854775808.0, false, false},
      {"Float64 0.1", [] { return make(kCFNumberFloat64Type, 0.1); }, 0.1, true, false},
      {"Float32 0.5", [] { return make(kCFNumberFloat32Type, 0.5f); }, 0.5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned n(c.make());
    ASSERT_NE(n.object, nullptr);
    double d = 0.0;
    float f = 0.0f;
    EXPECT_EQ(CFNumberGetValue(number(n.object), kCFNumberFloat64Type, &d), c.exact64);
    EXPECT_EQ(d, c.asFloat64);
    EXPECT_EQ(CFNumberGetValue(number(n.object), kCFNumberFloat32Type, &f), c.exact32);
    // The Float32 result has no column of its own; it is the Float64 one narrowed.
    EXPECT_EQ(f, static_cast<float>(c.asFloat64));
  }
  Owned real(make(kCFNumberFloat64Type, 2.5));
  Owned integer(make(kCFNumberSInt32Type, SInt32{2}));
  EXPECT_TRUE(CFNumberIsFloatType(number(real.object)));
  EXPECT_FALSE(CFNumberIsFloatType(number(integer.object)));
  // 99 names no number type. The pointer is valid, so only the type can cause the null, and there
  // is nothing to release.
  EXPECT_EQ(CFNumberCreate(nullptr, 99, &integer), nullptr);
}

// By value, whatever the types: 3 equals 3.0, not 3.5.
TEST(CoreFoundationNumber, EqualByValueAcrossTypes) {
  Owned three(make(kCFNumberSInt32Type, SInt32{3}));
  Owned threeReal(make(kCFNumberFloat64Type, 3.0));
  // Catches a comparison that first cuts the real to an integer, where 3.5 would become 3.
  Owned threeAndAHalf(make(kCFNumberFloat64Type, 3.5));
  Owned threeWide(make(kCFNumberSInt64Type, SInt64{3}));
  EXPECT_TRUE(CFEqual(three.object, threeReal.object));
  EXPECT_TRUE(CFEqual(threeReal.object, threeWide.object));
  EXPECT_FALSE(CFEqual(three.object, threeAndAHalf.object));
}

// Made with NULL callbacks, a dictionary keeps the pointers as given: nothing retained,
// released or compared by content. With the framework's callbacks it does all three.
TEST(CoreFoundationDictionary, CallbacksDecideRetainingAndKeyComparison) {
  Owned key(CFStringCreateWithCString(nullptr, "key", kCFStringEncodingUTF8));
  // Must be a different object from `key` with equal text; the lookups by `sameText` below tell
  // pointer from content comparison by it.
  Owned sameText(CFStringCreateWithCString(nullptr, "key", kCFStringEncodingUTF8));
  Owned value(make(kCFNumberSInt32Type, SInt32{1}));
  struct Case {
    bool callbacks;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.callbacks);
    // Only differences from these baselines are checked, as absolute retain counts are no one's
    // promise.
    const CFIndex keyCount = CFGetRetainCount(key.object);
    const CFIndex valueCount = CFGetRetainCount(value.object);
    {
      // The inner scope ends the dictionaries before the counts are read again; key and value live
      // outside it, since without callbacks nothing else keeps them alive.
      Owned d(CFDictionaryCreateMutable(nullptr, 0,
                                        c.callbacks ? &kCFTypeDictionaryKeyCallBacks : nullptr,
                                        c.callbacks ? &kCFTypeDictionaryValueCallBacks : nullptr));
      // CFTypeRef is const, and static_cast alone can't drop that.
      auto* dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(d.object));
      CFDictionarySetValue(dict, key.object, value.object);
      const CFIndex held = c.callbacks ? 1 : 0;
      EXPECT_EQ(CFGetRetainCount(key.object), keyCount + held);
      EXPECT_EQ(CFGetRetainCount(value.object), valueCount + held);
      EXPECT_EQ(CFDictionaryGetValue(dict, key.object), value.object);
      EXPECT_EQ(CFDictionaryGetValue(dict, sameText.object) == value.object, c.callbacks);

      Owned copy(CFDictionaryCreateMutableCopy(nullptr, 0, dict));
      // The copy inherits the source's callbacks, so with them each dictionary holds one
      // reference, two in all; without them the count stays at its baseline.
      EXPECT_EQ(CFGetRetainCount(value.object), valueCount + 2 * held);
      EXPECT_EQ(CFDictionaryGetValue(static_cast<CFDictionaryRef>(copy.object), sameText.object) ==
                    value.object,
                c.callbacks);
    }
    EXPECT_EQ(CFGetRetainCount(key.object), keyCount);
    EXPECT_EQ(CFGetRetainCount(value.object), valueCount);
  }
}

// Keys without callbacks need not be Core Foundation objects at all.
TEST(CoreFoundationDictionary, NullCallbackKeysMayBeAnyPointer) {
  Owned d(CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
  auto* dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(d.object));
  // Both ints are 0, so comparing what the keys point at would wrongly find &b.
  int a = 0, b = 0;
  CFDictionarySetValue(dict, &a, &b);
  EXPECT_EQ(CFDictionaryGetValue(dict, &a), &b);
  EXPECT_EQ(CFDictionaryGetValue(dict, &b), nullptr);
  // Removal must not release the key or value either, as both are stack addresses.
  CFDictionaryRemoveValue(dict, &a);
  EXPECT_EQ(CFDictionaryGetCount(dict), 0);
}

// Callers take NULL for a failure, so empty data still gives a pointer.
TEST(CoreFoundationData, EmptyDataHasABytePointer) {
  Owned empty(CFDataCreate(nullptr, nullptr, 0));
  Owned mutableEmpty(CFDataCreateMutable(nullptr, 0));
  for (CFTypeRef d : {empty.object, mutableEmpty.object}) {
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(d)), 0);
    EXPECT_NE(CFDataGetBytePtr(static_cast<CFDataRef>(d)), nullptr);
  }
  EXPECT_NE(CFDataGetMutableBytePtr(static_cast<CFMutableDataRef>(const_cast<void*>(mutableEmpty.object))),
            nullptr);
}

// The options are a dictionary, as in Apple's declaration; code written for it compiles here.
TEST(CoreFoundationString, FormatTakesADictionaryOfOptions) {
  // Checked at compile time. Since C++17 noexcept is part of a function's type, so it has to be
  // listed for the types to match.
  static_assert(std::is_same_v<decltype(&CFStringCreateWithFormat),
                               CFStringRef (*)(CFAllocatorRef, CFDictionaryRef, CFStringRef, ...) noexcept>);
  Owned options(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks));
  // The casts give both elements one type, which the braced list needs. Null and an empty
  // dictionary must format alike.
  for (CFDictionaryRef o : {static_cast<CFDictionaryRef>(nullptr), static_cast<CFDictionaryRef>(options.object)}) {
    Owned s(CFStringCreateWithFormat(nullptr, o, CFSTR("%u-%s"), 7u, "x"));
    char text[8] = {};
    ASSERT_TRUE(CFStringGetCString(static_cast<CFStringRef>(s.object), text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "7-x");
  }
}

}  // namespace
