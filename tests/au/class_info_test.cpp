// Saved state: the SDK's class-info dictionary a host stores in a project, its round trip, and
// the states a project file may hand back that must be refused without a change (the SDK
// itself would read past short data, restore another component's state, or end the process on
// a null one).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "core/parameters.h"
#include "tests/au/ostrel_host.h"

namespace ostrel_au_test {
namespace {

// Releases a Core Foundation object the test owns.
struct Owned {
  CFTypeRef object = nullptr;
  Owned() = default;
  explicit Owned(CFTypeRef o) : object(o) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (object != nullptr) CFRelease(object);
  }
};

// The key must be present in d, since the value goes straight to CFGetTypeID, which takes no null.
// The number comes back signed, so callers expecting a four-byte component code cast its bits to
// UInt32.
SInt32 numberAt(CFDictionaryRef d, const char* key) {
  Owned k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  SInt32 n = -1;
  const void* v = CFDictionaryGetValue(d, k.object);
  EXPECT_EQ(CFGetTypeID(v), CFNumberGetTypeID()) << key;
  CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &n);
  return n;
}

// Writes the most significant byte first whatever the machine's own byte order: 0x01020304 is
// appended as 01 02 03 04. The tests that patch single bytes of a state rely on this order.
void putWord(std::vector<UInt8>& out, UInt32 w) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(UInt8(w >> shift));
}

// The data entry for (id, value) pairs of the global scope.
std::vector<UInt8> stateData(const std::vector<std::pair<UInt32, float>>& pairs,
                             UInt32 scope = kAudioUnitScope_Global) {
  std::vector<UInt8> bytes;
  // The header takes twelve bytes: scope in bytes 0 to 3, element in 4 to 7, pair count in 8 to
  // 11. Each pair then adds eight, so four pairs make 12 + 4 * 8 = 44 bytes.
  putWord(bytes, scope);
  putWord(bytes, 0);
  putWord(bytes, UInt32(pairs.size()));
  for (auto [id, value] : pairs) {
    putWord(bytes, id);
    // The float travels as its bit pattern, which lets a test put a NaN or an infinity into the
    // data as easily as an ordinary value.
    putWord(bytes, bits(value));
  }
  return bytes;
}

// A state dictionary as this component writes it, with one entry changed by `edit`.
CFMutableDictionaryRef makeState(const std::vector<UInt8>& data,
                                 const std::function<void(CFMutableDictionaryRef)>& edit = {}) {
  // The caller owns the result and has to release it, which the tests do through Owned. The type
  // callbacks make the dictionary retain its keys and values, so the temporaries below may be
  // released as soon as they are stored.
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks);
  auto setNumber = [&](CFStringRef key, UInt32 value) {
    // CFNumber has no unsigned 32-bit type, so the code is stored under the signed type with the
    // same bits. Reading it back needs the reverse cast.
    const SInt32 v = std::bit_cast<SInt32>(value);
    Owned n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
    CFDictionarySetValue(d, key, n.object);
  };
  setNumber(CFSTR("version"), 0);
  setNumber(CFSTR("type"), kOstrelComponentType);
  setNumber(CFSTR("subtype"), kOstrelComponentSubType);
  setNumber(CFSTR("manufacturer"), kOstrelComponentManufacturer);
  Owned bytes(CFDataCreate(nullptr, data.data(), CFIndex(data.size())));
  CFDictionarySetValue(d, CFSTR("data"), bytes.object);
  CFDictionarySetValue(d, CFSTR("name"), CFSTR("Untitled"));
  // The edit runs last, when all entries exist, so it can replace or remove any of them. The
  // default is an empty function, and calling that would throw.
  if (edit) edit(d);
  return d;
}

// Replaces the entry if the key is there and adds it if not: "version" overwrites the number
// makeState wrote, while "part" becomes a new entry.
void setNumberEntry(CFMutableDictionaryRef d, const char* key, SInt32 value) {
  Owned k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  Owned n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
  CFDictionarySetValue(d, k.object, n.object);
}

class ClassInfo : public OstrelUnit {
 protected:
  OSStatus restore(CFPropertyListRef state) {
    return host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
  }

  // Values are compared as bits because float comparison would take 0.0 and -0.0 for equal and a
  // NaN for different from itself.
  std::array<UInt32, 4> parameterBits() {
    std::array<UInt32, 4> out{};
    for (UInt32 id = 0; id < 4; ++id) {
      AudioUnitParameterValue v = 0;
      // An ASSERT returns from its function without a value, so it can't be used in one that
      // returns an array. A failed read is reported here and leaves 0 in that slot.
      EXPECT_EQ(host.getParameter(id, v), noErr);
      out[id] = bits(v);
    }
    return out;
  }
};

TEST_F(ClassInfo, SavesTheRegistrationAndTheFourValues) {
  UInt32 size = 0;
  Boolean writable = false;
  ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &size, &writable), noErr);
  // The property's value is the reference, not the dictionary's contents, so its size is that of a
  // pointer however much state there is.
  EXPECT_EQ(size, sizeof(CFPropertyListRef));
  EXPECT_TRUE(writable);

  // One parameter moves off its default, so the saved data has to show a current value among three
  // defaults.
  ASSERT_EQ(host.setParameter(ostrel::kParamB, 0.25f), noErr);
  CFPropertyListRef saved = nullptr;
  ASSERT_EQ(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved), noErr);
  // The host receives a reference it must release. Taking ownership before the next ASSERT means
  // an early return from the test still releases it.
  Owned owner(saved);
  ASSERT_EQ(CFGetTypeID(saved), CFDictionaryGetTypeID());
  const auto d = static_cast<CFDictionaryRef>(saved);
  EXPECT_EQ(numberAt(d, "version"), 0);
  EXPECT_EQ(std::bit_cast<UInt32>(numberAt(d, "type")), kOstrelComponentType);
  EXPECT_EQ(std::bit_cast<UInt32>(numberAt(d, "subtype")), kOstrelComponentSubType);
  EXPECT_EQ(std::bit_cast<UInt32>(numberAt(d, "manufacturer")), kOstrelComponentManufacturer);
  // Values fetched from the dictionary are borrowed: they live as long as the saved state does and
  // must not be released here.
  const void* name = CFDictionaryGetValue(d, CFSTR("name"));
  char text[16] = {};
  ASSERT_TRUE(CFStringGetCString(static_cast<CFStringRef>(name), text, sizeof text, kCFStringEncodingUTF8));
  EXPECT_STREQ(text, "Untitled");

  const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(d, CFSTR("data")));
  ASSERT_EQ(CFGetTypeID(data), CFDataGetTypeID());
  // The whole entry is compared byte for byte, which also pins the ascending order of the ids, the
  // header with element 0 and the absence of anything after the fourth pair.
  const std::vector<UInt8> expected = stateData({{0, ostrel::kParameters[0].defaultValue()},
                                                 {1, 0.25f},
                                                 {2, ostrel::kParameters[2].defaultValue()},
                                                 {3, ostrel::kParameters[3].defaultValue()}});
  EXPECT_EQ(std::vector<UInt8>(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data)),
            expected);
}

TEST_F(ClassInfo, RoundTripsIntoThisAndANewInstanceBitForBit) {
  // The set holds both ends of 0 to 1, a fraction with a long significand and a negative value, so
  // clamping or rounding on the way through the state would change some bits.
  const std::array<float, 4> values{0.0f, 1.0f, 0.123456789f, -0.5f};
  for (UInt32 id = 0; id < 4; ++id) ASSERT_EQ(host.setParameter(id, values[id]), noErr);
  const std::array<UInt32, 4> savedBits = parameterBits();
  CFPropertyListRef saved = nullptr;
  ASSERT_EQ(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved), noErr);
  Owned owner(saved);

  // None of the saved values is 0.75, so a parameter the restore skipped would still hold 0.75 and
  // fail the comparison.
  for (UInt32 id = 0; id < 4; ++id) ASSERT_EQ(host.setParameter(id, 0.75f), noErr);
  ASSERT_EQ(restore(saved), noErr);
  EXPECT_EQ(parameterBits(), savedBits);

  // The second instance has never held these values, so it can only get them from the dictionary.
  au_host::HostedUnit other;
  ASSERT_EQ(other.open(ostrelComponent()), noErr);
  ASSERT_EQ(other.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved), noErr);
  for (UInt32 id = 0; id < 4; ++id) {
    AudioUnitParameterValue v = 0;
    ASSERT_EQ(other.getParameter(id, v), noErr);
    EXPECT_EQ(bits(v), savedBits[id]);
  }
}

// Each of these is refused with an error and leaves every parameter as it was.
TEST_F(ClassInfo, RefusesHostileStatesAndChangesNothing) {
  // The value 0.9 differs from the 0.1 that the states below carry for the same parameter, so a
  // refusal that came after the first pair was applied would show.
  ASSERT_EQ(host.setParameter(ostrel::kParamA, 0.9f), noErr);
  const std::array<UInt32, 4> before = parameterBits();
  const std::vector<UInt8> good = stateData({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}});

  struct Case {
    const char* what;
    // Each case builds its object only when its turn comes and hands over ownership, so the loop
    // can release it before the next one.
    std::function<CFTypeRef()> make;
  };
  // The edit is captured by copy because the parameter is gone once this lambda returns, before
  // the case runs. The good data is captured by reference, as it outlives the list of cases.
  auto edited = [&](std::function<void(CFMutableDictionaryRef)> edit) {
    return [&good, edit] { return CFTypeRef(makeState(good, edit)); };
  };
  auto withData = [](std::vector<UInt8> data) { return [data] { return CFTypeRef(makeState(data)); }; };
  std::vector<UInt8> trailing = good;
  trailing.push_back(0);
  std::vector<UInt8> overCount = good;
  // The count's low byte is byte 11, the last of the header, so this one write changes the count
  // from 4 to 5.
  overCount[11] = 5;  // claims five pairs, holds four
  std::vector<UInt8> underCount = good;
  underCount[11] = 3;  // claims three pairs, holds four
  std::vector<UInt8> elementOne = good;
  // Byte 7 is the low byte of the element word, so the data now addresses element 1 and is
  // otherwise unchanged.
  elementOne[7] = 1;
  std::vector<UInt8> twoScopes = good;
  // With no pairs this is a bare twelve-byte header with a count of 0. Appended to the good data
  // it makes 56 bytes, in which the first 44 are still a complete state.
  const std::vector<UInt8> inputScope = stateData({}, kAudioUnitScope_Input);
  twoScopes.insert(twoScopes.end(), inputScope.begin(), inputScope.end());

  const std::vector<Case> cases{
      {"not a dictionary", [] { const SInt32 v = 0; return CFTypeRef(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v)); }},
      {"empty dictionary", [] { return CFTypeRef(CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr)); }},
      {"version 1", edited([](auto d) { setNumberEntry(d, "version", 1); })},
      {"another type", edited([](auto d) { setNumberEntry(d, "type", 0x61756d75); })},
      {"another subtype", edited([](auto d) { setNumberEntry(d, "subtype", 0x6F73746D); })},
      {"another manufacturer", edited([](auto d) { setNumberEntry(d, "manufacturer", 0x41706C65); })},
      {"type as a string", edited([](auto d) { CFDictionarySetValue(d, CFSTR("type"), CFSTR("aufx")); })},
      {"data as a string", edited([](auto d) { CFDictionarySetValue(d, CFSTR("data"), CFSTR("data")); })},
      {"unknown parameter id", withData(stateData({{0, 0.1f}, {4, 0.2f}}))},
      {"an id one past the last", withData(stateData({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {4, 0.4f}}))},
      {"an id far past the last", withData(stateData({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {0xFFFFFFFF, 0.4f}}))},
      {"another scope", withData(stateData({{0, 0.1f}}, kAudioUnitScope_Input))},
      {"trailing byte", withData(trailing)},
      {"count beyond the data", withData(overCount)},
      {"count below the data", withData(underCount)},
      {"three of the four parameters", withData(stateData({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}}))},
      {"one id twice", withData(stateData({{0, 0.1f}, {1, 0.2f}, {1, 0.3f}, {3, 0.4f}}))},
      {"a value that is not a number", withData(stateData({{0, 0.1f}, {1, std::nanf("")}, {2, 0.3f}, {3, 0.4f}}))},
      {"an infinite value", withData(stateData({{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, -INFINITY}}))},
      {"element 1 of the global scope", withData(elementOne)},
      {"a second scope after ours", withData(twoScopes)},
      {"no data", edited([](auto d) { CFDictionaryRemoveValue(d, CFSTR("data")); })},
      {"no type", edited([](auto d) { CFDictionaryRemoveValue(d, CFSTR("type")); })},
      {"a part key", edited([](auto d) { setNumberEntry(d, "part", 0); })},
      {"element names keyed by a number", edited([](auto d) {
         // Builds the nesting "element-name", then "1", then the number 0 leading to "Main". The
         // innermost key is a CFNumber where the other dictionaries here use strings.
         Owned names(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
         const SInt32 zero = 0;
         Owned key(CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero));
         // Owned keeps its object as a pointer to const, so both casts are needed to write to it.
         // The dictionary was created mutable, which makes the write legal.
         CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(names.object)), key.object, CFSTR("Main"));
         Owned scopes(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
         CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(scopes.object)), CFSTR("1"), names.object);
         CFDictionarySetValue(d, CFSTR("element-name"), scopes.object);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned state(c.make());
    EXPECT_EQ(restore(state.object), kAudioUnitErr_InvalidPropertyValue);
    // Checked after every case, so a state that changed something is reported under its own name
    // and not under a later one.
    EXPECT_EQ(parameterBits(), before);
  }
  // Every truncation of good data, down to nothing.
  for (std::size_t length = 0; length < good.size(); ++length) {
    // The lengths run from 0 to 43. From 12 on the header is whole and still claims four pairs, so
    // only a comparison with the real length can tell that data is missing.
    Owned state(makeState(std::vector<UInt8>(good.begin(), good.begin() + long(length))));
    EXPECT_EQ(restore(state.object), kAudioUnitErr_InvalidPropertyValue) << length;
  }
  EXPECT_EQ(parameterBits(), before);

  // A null state, and a property value too short to hold a reference.
  CFPropertyListRef none = nullptr;
  EXPECT_EQ(restore(none), kAudioUnitErr_InvalidPropertyValue);
  Owned state(makeState(good));
  // The state itself is good here; only the stated size of 4 is wrong, being less than the eight
  // bytes of a 64-bit reference.
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state.object, 4),
            kAudioUnitErr_InvalidPropertyValue);
  // The same good state sent to the input scope gets a different error, which tells a wrong
  // address from a wrong value.
  EXPECT_EQ(host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Input, 0, state.object),
            kAudioUnitErr_InvalidScope);
  EXPECT_EQ(parameterBits(), before);
}

}  // namespace
}  // namespace ostrel_au_test
