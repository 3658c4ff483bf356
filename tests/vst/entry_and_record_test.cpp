// The entry point and the effect record a host finds after creating an instance.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "test_host.h"

namespace vsthost {
namespace {

// Only the first lookup needs its own null check: once the two pointers compare equal, the second
// is non-null as well.
TEST(Entry, BothNamesLeadToTheSameFunction) {
  ASSERT_TRUE(plugin().loaded()) << plugin().error();
  const EntryProc modern = entryPoint("VSTPluginMain");
  const EntryProc legacy = entryPoint("main");
  ASSERT_NE(nullptr, modern);
  EXPECT_EQ(modern, legacy);
}

TEST(Entry, AsksTheHostForItsVersionWithANullEffectFirst) {
  // The host log is shared by the whole test program, so entries left by earlier tests must go
  // first. After that, front() is the first callback made while this instance is being created.
  hostLog().calls.clear();
  Instance instance;
  // This has to be an ASSERT, because calling front() on an empty log would be undefined
  // behaviour.
  ASSERT_FALSE(hostLog().calls.empty());
  EXPECT_EQ(nullptr, hostLog().calls.front().effect);
  EXPECT_EQ(host_op::kVersion, hostLog().calls.front().opcode);
}

TEST(Entry, RefusesAHostThatAnswersVersionZeroOrHasNoCallback) {
  // The zero answer stays in the shared log until it is set back below. The checks are EXPECTs, so
  // a failure here still reaches the line that restores it for later tests.
  hostLog().versionAnswer = 0;
  EXPECT_EQ(nullptr, entryPoint()(hostCallback));
  EXPECT_EQ(nullptr, entryPoint("main")(hostCallback));
  // With a good version answer back in place, the null result that follows can only be put down to
  // the missing callback.
  hostLog().versionAnswer = 2400;
  EXPECT_EQ(nullptr, entryPoint()(nullptr));
}

TEST(Record, HoldsTheIdentityFlagsAndCountsAtTheSheetsOffsets) {
  for (const char* entryName : {"VSTPluginMain", "main"}) {
    SCOPED_TRACE(entryName);
    Instance fx(entryName);
    EXPECT_EQ(kMagic, fx.field<std::int32_t>(kLayout.magic));
    EXPECT_EQ(0, fx.field<std::int32_t>(kLayout.numPrograms));
    EXPECT_EQ(4, fx.field<std::int32_t>(kLayout.numParams));
    EXPECT_EQ(2, fx.field<std::int32_t>(kLayout.numInputs));
    EXPECT_EQ(2, fx.field<std::int32_t>(kLayout.numOutputs));
    // The whole word is compared, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(flag::kCanReplacing | flag::kCanDoubleReplacing | flag::kProgramChunks,
              fx.field<std::int32_t>(kLayout.flags));
    EXPECT_EQ(0x6F73746C, fx.field<std::int32_t>(kLayout.uniqueID));
    EXPECT_EQ(1, fx.field<std::int32_t>(kLayout.version));
    EXPECT_EQ(0, fx.field<std::int32_t>(kLayout.initialDelay));
    EXPECT_EQ(0, fx.field<std::intptr_t>(kLayout.resvd1));
    EXPECT_EQ(0, fx.field<std::intptr_t>(kLayout.resvd2));
    // The address differs from run to run, so all that can be checked is that it is set.
    EXPECT_NE(nullptr, fx.field<void*>(kLayout.object));
    EXPECT_EQ(nullptr, fx.field<void*>(kLayout.user));
    for (std::size_t offset :
         {kLayout.dispatcher, kLayout.process, kLayout.setParameter, kLayout.getParameter,
          kLayout.processReplacing, kLayout.processDoubleReplacing})
      EXPECT_NE(nullptr, fx.field<void*>(offset)) << "function pointer at " << offset;
    const auto future = fx.field<std::array<unsigned char, kFutureBytes>>(kLayout.future);
    for (unsigned char b : future) EXPECT_EQ(0, b);
    // This compares the layout table with itself, not with the record: the reserved bytes must be
    // its last field, with no tail padding after them.
    EXPECT_EQ(kLayout.size, kLayout.future + kFutureBytes);
  }
}

TEST(Record, EachEntryCallMakesAnIndependentInstanceWithTheSameCode) {
  // Both instances are alive at once. If the first were gone, the second could be given the same
  // address and the comparison would mean nothing.
  Instance a;
  Instance b;
  EXPECT_NE(a.record(), b.record());
  EXPECT_NE(a.field<void*>(kLayout.object), b.field<void*>(kLayout.object));
  for (std::size_t offset : {kLayout.dispatcher, kLayout.processReplacing})
    EXPECT_EQ(a.field<void*>(offset), b.field<void*>(offset));
  a.setParameter(0, 0.25f);
  EXPECT_EQ(0.25f, a.getParameter(0));
  // This relies on parameter 0 not starting at 0.25, since b is never written to.
  EXPECT_NE(0.25f, b.getParameter(0));
}

TEST(Record, AnswersTheInterfaceDefaultsForWhatTheEffectDoesNotOverride) {
  Instance fx;
  EXPECT_EQ(2400, fx.dispatch(op::kGetVstVersion));
  EXPECT_EQ(kCategoryEffect, fx.dispatch(op::kGetPlugCategory));
  EXPECT_EQ(1000, fx.dispatch(op::kGetVendorVersion));
  EXPECT_EQ(0, fx.dispatch(op::kGetProgram));
  EXPECT_EQ(0, fx.dispatch(op::kGetTailSize));
  EXPECT_EQ(0, fx.dispatch(op::kEditGetRect));  // no editor
  EXPECT_EQ(0, fx.dispatch(op::kEditOpen));
  EXPECT_EQ(0, fx.dispatch(op::kSetProcessPrecision, 0, 1));
  EXPECT_EQ(0, fx.dispatch(op::kGetParameterProperties, 0, 0, nullptr));
  std::array<char, 64> name{};
  EXPECT_EQ(0, fx.dispatch(op::kGetProgramNameIndexed, 0, -1, name.data()));
  // Opcodes past the known set, and ones the effect has no use for, answer 0.
  for (std::int32_t opcode = 80; opcode <= 130; ++opcode)
    EXPECT_EQ(0, fx.dispatch(opcode, 0, 0, nullptr)) << opcode;
  // The data pointer is null, so an opcode that started writing through it would crash here
  // instead of passing unnoticed.
  for (std::int32_t opcode :
       {9,  16, 17, 18, 20, 21, 22, 25, 28, 30, 31, 32, 36, 37, 38, 39, 40, 41, 42, 43, 46,
        50, 53, 54, 55, 57, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 73, 74, 75, 76})
    EXPECT_EQ(0, fx.dispatch(opcode, 0, 0, nullptr)) << opcode;
}

TEST(Record, SurvivesManyOpenCloseCyclesInTheUsualHostOrder) {
  for (int i = 0; i < 200; ++i) {
    // The instance is scoped to the loop body, so each pass ends one before the next is made.
    Instance fx;
    fx.dispatch(op::kOpen);
    fx.dispatch(op::kSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx.dispatch(op::kSetBlockSize, 0, 512);
    fx.dispatch(op::kMainsChanged, 0, 1);
    // Four parameters of four bytes each make 16, read here while the effect is switched on.
    EXPECT_EQ(16u, fx.chunk().size());
    fx.dispatch(op::kMainsChanged, 0, 0);
  }
}

// A host that calls an entry with a null record reaches no instance and no buffer: the answers
// are 0, the buffers it passes keep what they held, and the live instance keeps its values.
TEST(Record, CallsWithANullEffectReachNothing) {
  // A live instance is needed to get the function pointers, and it also shows whether a null call
  // changed anything.
  Instance fx;
  const std::vector<unsigned char> saved = fx.chunk();
  const auto dispatcher = fx.field<DispatcherProc>(kLayout.dispatcher);
  EXPECT_EQ(0, dispatcher(nullptr, op::kGetVstVersion, 0, 0, nullptr, 0.0f));
  std::array<char, 64> name{};
  // The buffer is filled with a visible character, so that even a lone terminator written to it
  // would show.
  name.fill('x');
  EXPECT_EQ(0, dispatcher(nullptr, op::kGetEffectName, 0, 0, name.data(), 0.0f));
  EXPECT_EQ(std::string(name.begin(), name.end()), std::string(64, 'x'));
  EXPECT_EQ(0.0f, fx.field<GetParameterProc>(kLayout.getParameter)(nullptr, 0));
  // This call returns nothing to check. A value that got through to the live instance would show
  // in the chunk comparison at the end.
  fx.field<SetParameterProc>(kLayout.setParameter)(nullptr, 0, 0.5f);

  constexpr std::int32_t kFrames = 16;
  std::array<std::vector<float>, 2> in{std::vector<float>(kFrames, 0.25f), std::vector<float>(kFrames, 0.25f)};
  // The outputs start at 7, unlike the 0.25 input and unlike silence, so copying, clearing or
  // adding to them would all be noticed.
  std::array<std::vector<float>, 2> out{std::vector<float>(kFrames, 7.0f), std::vector<float>(kFrames, 7.0f)};
  std::array<std::vector<double>, 2> inD{std::vector<double>(kFrames, 0.25), std::vector<double>(kFrames, 0.25)};
  std::array<std::vector<double>, 2> outD{std::vector<double>(kFrames, 7.0), std::vector<double>(kFrames, 7.0)};
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  double* inputsD[2] = {inD[0].data(), inD[1].data()};
  double* outputsD[2] = {outD[0].data(), outD[1].data()};
  // The accumulating and the replacing call share the float buffers, which are checked once after
  // both have run.
  fx.field<ProcessProc>(kLayout.process)(nullptr, inputs, outputs, kFrames);
  fx.field<ProcessProc>(kLayout.processReplacing)(nullptr, inputs, outputs, kFrames);
  fx.field<ProcessDoubleProc>(kLayout.processDoubleReplacing)(nullptr, inputsD, outputsD, kFrames);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(out[c], std::vector<float>(kFrames, 7.0f)) << c;
    EXPECT_EQ(outD[c], std::vector<double>(kFrames, 7.0)) << c;
    EXPECT_EQ(in[c], std::vector<float>(kFrames, 0.25f)) << c;
  }
  EXPECT_EQ(fx.chunk(), saved);
}

}  // namespace
}  // namespace vsthost
