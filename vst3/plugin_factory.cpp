/*
 * Answers a host's questions about the module and builds the effect it asks for. A host reaches
 * the one static factory through pluginFactory(), reads the class record in whichever generation
 * it understands, then passes the class id to createInstance. The record getters share the
 * describe templates, so the generations cannot disagree on the fields they have in common.
 */
#include "vst3/plugin_factory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/vst3/component.h"
#include "platform/vst3/utf16_text.h"
#include "vst3/effect.h"
#include "vst3/plugin_identity.h"
#include "vst3/plugin_version.h"

namespace ostrel {
namespace {

using namespace vst3;

// Zero-fills the field and copies at most its size less one character.
template <std::size_t N>
void copyField(char8 (&field)[N], std::string_view text) {
  // The zero fill supplies the terminator: with N = 8, a 10-character text keeps 7 characters and
  // the last byte stays 0.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Overload resolution picks this one for 16-bit fields, which lets describeClassFully serve both
// PClassInfo2 and PClassInfoW.
template <std::size_t N>
void copyField(char16 (&field)[N], std::string_view text) {
  copyToUtf16(text, field, N);
}

// The fields every generation of the class record shares.
template <class Info>
void describeClass(Info& info) {
  // The id is raw bytes without a terminator, so it is copied whole rather than through copyField.
  std::memcpy(info.cid, kVst3ClassId.data(), sizeof(info.cid));
  info.cardinality = PClassInfo::kManyInstances;
  copyField(info.category, kVstAudioEffectClass);
  copyField(info.name, kVst3Name);
}

template <class Info>
void describeClassFully(Info& info) {
  describeClass(info);
  info.classFlags = 0;  // the controller is the component itself, so it cannot run apart
  copyField(info.subCategories, kVst3SubCategories);
  copyField(info.vendor, kVst3Vendor);
  copyField(info.version, kVst3Version);
  copyField(info.sdkVersion, kVst3SdkVersion);
}

// Static: never deleted, so counting references is only for the host's bookkeeping.
class PluginFactory final : public IPluginFactory3 {
 public:
  tresult VST3_API queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    // One pointer answers all four ids because the class has a single base, IPluginFactory3.
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginFactory::iid) ||
        sameUid(iid, IPluginFactory2::iid) || sameUid(iid, IPluginFactory3::iid)) {
      *obj = static_cast<IPluginFactory3*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 VST3_API addRef() override { return 1; }
  uint32 VST3_API release() override { return 1; }

  tresult VST3_API getFactoryInfo(PFactoryInfo* info) override {
    if (info == nullptr) return kInvalidArgument;
    copyField(info->vendor, kVst3Vendor);
    copyField(info->url, "");
    copyField(info->email, "");
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
  }

  int32 VST3_API countClasses() override { return 1; }

  tresult VST3_API getClassInfo(int32 index, PClassInfo* info) override {
    // Index 0 is the only valid one while countClasses returns 1; a second class would need
    // changes here, in the other getters and in createInstance.
    if (index != 0 || info == nullptr) return kInvalidArgument;
    describeClass(*info);
    return kResultOk;
  }

  tresult VST3_API getClassInfo2(int32 index, PClassInfo2* info) override {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    describeClassFully(*info);
    return kResultOk;
  }

  tresult VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    describeClassFully(*info);
    return kResultOk;
  }

  tresult VST3_API setHostContext(FUnknown* /*context*/) override { return kResultOk; }

  // The new object holds one reference until the interface asked for has one of its own.
  tresult VST3_API createInstance(FIDString cid, FIDString iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!sameUid(cid, kVst3ClassId)) return kNoInterface;
    Vst3Effect* effect = nullptr;
    // No exception may cross into the host, so whatever construction throws becomes a result code.
    try {
      effect = new Vst3Effect();
    } catch (...) {
      return kOutOfMemory;
    }
    const tresult result = effect->queryInterface(iid, obj);
    // If the query failed, this drops the only reference, so effect must not be used afterwards.
    effect->release();
    return result;
  }
};

}  // namespace

IPluginFactory3* pluginFactory() {
  // Built on the first call; later calls return the same address.
  static PluginFactory factory;
  return &factory;
}

}  // namespace ostrel
