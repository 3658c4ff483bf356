// The saved state: the small versioned format the VST 3 plug-in shares, saved through the
// host's stream and loaded into a new instance, whole even from a stream that moves a byte at a
// time; a short, long, foreign or hostile stream is refused and changes nothing.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/plugin_state.h"
#include "host_fixture.h"

namespace claphost {
namespace {

using State = ClapHostTest;
using Bytes = std::vector<std::uint8_t>;

// Goes through the shared encoder, so the tests below compare the plug-in's saved bytes with that
// format itself. The copy turns its std::byte array into the std::uint8_t vector that the streams
// use.
Bytes encoded(const std::array<float, 4>& values) {
  const ostrel::PluginState state = ostrel::encodePluginState(values);
  Bytes bytes(state.size());
  std::memcpy(bytes.data(), state.data(), state.size());
  return bytes;
}

std::array<double, 4> valuesOf(PluginHandle& plugin) {
  return {plugin.value(0), plugin.value(1), plugin.value(2), plugin.value(3)};
}

TEST_F(State, SavedIsTheSharedFormat) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  const auto fresh = plugin.save();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(encoded({0.618f, 0.618f, 0.382f, 1.0f}), *fresh);
  EXPECT_EQ(ostrel::kPluginStateSize, fresh->size());
  // Each of these is a sum of powers of two, so the double sent in and the float encoded below are
  // the same number and the bytes can be compared exactly.
  plugin.flushValues({0.25, 0.5, 0.75, 0.125});
  EXPECT_EQ(encoded({0.25f, 0.5f, 0.75f, 0.125f}), *plugin.save());
}

// Into a new instance, from streams of every grain; the host hears that the values changed.
TEST_F(State, RoundTripsIntoANewInstance) {
  PluginHandle source(host_);
  ASSERT_TRUE(source.valid());
  // 0.1 and 0.9 have no exact float, and the state carries floats. That is why the target is
  // compared with what the source reports, not with these literals.
  source.flushValues({0.1, 0.9, 0.0, 1.0});
  // SIZE_MAX sets no limit on a call. The other grains cut the stream inside its fields: by 3
  // bytes the first cut falls within the four-byte tag, and 23 leaves one last byte of the 24 for
  // a second call.
  for (const std::size_t perCall : {SIZE_MAX, std::size_t{1}, std::size_t{3}, std::size_t{23}}) {
    SCOPED_TRACE(perCall);
    WriteStream out(perCall);
    ASSERT_TRUE(source.proxy().stateSave(&out.stream));
    PluginHandle target(host_);
    ASSERT_TRUE(target.valid());
    // Read after the target exists, so that the difference below counts the load alone.
    const int rescans = host_.paramsRescans();
    ASSERT_TRUE(target.load(out.bytes, perCall));
    EXPECT_EQ(valuesOf(source), valuesOf(target));
    EXPECT_EQ(rescans + 1, host_.paramsRescans());
    EXPECT_EQ(out.bytes, *target.save());
  }
}

// A state loaded while processing takes effect at the next call.
TEST_F(State, LoadsWhileActive) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(48000.0));
  ASSERT_TRUE(plugin.load(encoded({0.2f, 0.3f, 0.4f, 0.5f})));
  // The float nearest 0.3 is about 0.30000001, so the expected value must be widened from a float;
  // the double 0.3 would not compare equal.
  EXPECT_EQ(static_cast<double>(0.3f), plugin.value(1));
}

TEST_F(State, HostileStatesAreRefusedAndChangeNothing) {
  const Bytes good = encoded({0.2f, 0.3f, 0.4f, 0.5f});
  // Changes one byte of a copy, so good stays whole for the other cases.
  const auto with = [&](std::size_t at, std::uint8_t byte) {
    Bytes b = good;
    b[at] = byte;
    return b;
  };
  Bytes longer = good;
  longer.push_back(0);
  Bytes shorter = good;
  shorter.pop_back();
  Bytes doubled = good;
  doubled.insert(doubled.end(), good.begin(), good.end());
  const std::uint32_t nanBits = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
  Bytes nan = good;
  // Byte 8 is the start of the first value, after four bytes of tag and four of version.
  std::memcpy(nan.data() + 8, &nanBits, 4);  // little-endian machines only run these tests
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Each case breaks one rule of the format. Setting byte 7 to 1 gives version 0x01000001, whose
  // low byte still reads 1, so a reader that looked at that byte alone would accept it.
  const std::vector<Case> cases{
      {"empty", {}},
      {"one byte", {0x4F}},
      {"one short", shorter},
      {"one long", longer},
      {"twice", doubled},
      {"the VST 2 chunk alone", Bytes(good.begin() + 8, good.end())},
      {"another tag", with(0, 'X')},
      {"version 0", with(4, 0)},
      {"version 2", with(4, 2)},
      {"a version's high byte", with(7, 1)},
      {"a NaN", nan},
  };
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  // Differs from the good state in all four values, so a refused load that had already stored one
  // of them would show.
  plugin.flushValues({0.7, 0.6, 0.5, 0.4});
  const auto before = valuesOf(plugin);
  const int rescans = host_.paramsRescans();
  for (const Case& c : cases)
    for (const std::size_t perCall : {SIZE_MAX, std::size_t{1}}) {
      EXPECT_FALSE(plugin.load(c.bytes, perCall)) << c.name;
      EXPECT_EQ(before, valuesOf(plugin)) << c.name;
    }
  EXPECT_EQ(rescans, host_.paramsRescans());
}

// Streams that fail, or answer more than they were asked for.
TEST_F(State, BrokenStreamsAreRefused) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  const auto before = valuesOf(plugin);
  // A lambda that captures nothing can serve as the stream's C callback, so the answer travels
  // through ctx, which points back at the struct holding the stream. The struct must therefore
  // stay where it is during the call.
  struct Reader {
    std::int64_t answer;
    clap_istream stream;
  };
  // Both negative answers count as failures, not just -1. The callback writes nothing into the
  // buffer, so believing the answer 1000 would mean taking bytes that never arrived.
  for (const std::int64_t answer : {std::int64_t{-1}, std::int64_t{-7}, std::int64_t{1000}}) {
    Reader reader{answer, {}};
    reader.stream = {&reader, [](const clap_istream* s, void*, std::uint64_t) {
                       return static_cast<const Reader*>(s->ctx)->answer;
                     }};
    EXPECT_FALSE(plugin.proxy().stateLoad(&reader.stream)) << answer;
  }
  EXPECT_EQ(before, valuesOf(plugin));

  for (const std::int64_t failAfter : {0, 1, 10, 20}) {
    WriteStream out(5);
    out.failAfter = failAfter;
    EXPECT_FALSE(plugin.proxy().stateSave(&out.stream)) << failAfter;
  }
  struct Writer {
    std::int64_t answer;
    clap_ostream stream;
  };
  // A write that answers 0 makes no progress; saving must give up there, as repeating the call
  // would never end.
  for (const std::int64_t answer : {std::int64_t{0}, std::int64_t{1000}}) {
    Writer writer{answer, {}};
    writer.stream = {&writer, [](const clap_ostream* s, const void*, std::uint64_t) {
                       return static_cast<const Writer*>(s->ctx)->answer;
                     }};
    EXPECT_FALSE(plugin.proxy().stateSave(&writer.stream)) << answer;
  }
}

}  // namespace
}  // namespace claphost
