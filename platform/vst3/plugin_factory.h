/*
 * Declares the binary contract by which a host reaches a module's classes. The host gets an
 * IPluginFactory from the exported function, counts the classes, has a record filled for an index
 * and passes that record's cid to createInstance; the made object is then initialised before use.
 * The order of the virtual functions and the layout of the records are the contract itself, so
 * neither may be rearranged: each later factory derives from the one before and adds its functions
 * at the end.
 */
#pragma once
// How a host finds and makes a module's classes: IPluginBase, which every made object has, the
// factory interfaces in their three generations and the records they fill. These records are
// declared without a packing of their own, so their layout is the natural one.

#include <cstddef>

#include "platform/vst3/funknown.h"

namespace vst3 {

class IPluginBase : public FUnknown {
 public:
  virtual tresult VST3_API initialize(FUnknown* context) = 0;
  virtual tresult VST3_API terminate() = 0;
  static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

 protected:
  ~IPluginBase() = default;
};

struct PFactoryInfo {
  enum FactoryFlags : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    // Bit 2 is skipped, so the flags are 1, 2, 8 and 16.
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  static constexpr int32 kURLSize = 256, kEmailSize = 128, kNameSize = 64;
  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};

struct PClassInfo {
  static constexpr int32 kManyInstances = 0x7FFFFFFF;
  static constexpr int32 kCategorySize = 32, kNameSize = 64;
  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};

// Begins with the same fields as PClassInfo, 116 bytes, and classFlags follows at once.
struct PClassInfo2 {
  static constexpr int32 kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128;
  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char8 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];
};

// PClassInfo2 with its names in UTF-16.
struct PClassInfoW {
  static constexpr int32 kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128;
  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char16 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char16 vendor[kVendorSize];
  char16 version[kVersionSize];
  char16 sdkVersion[kVersionSize];
};

// The fields add up with no padding: 64 + 256 + 128 + 4 = 452 here, and 16 + 4 + 32 + 64 = 116 for
// PClassInfo.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
// The char16 name takes 128 bytes, so classFlags comes at 16 + 4 + 32 + 128 = 180; 4 + 128 + 3 *
// 128 more make 696.
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, classFlags) == 180);

class IPluginFactory : public FUnknown {
 public:
  virtual tresult VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 VST3_API countClasses() = 0;
  virtual tresult VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
  // Both ids point to 16 raw bytes in spite of the string type. They may contain zeros and have no
  // terminator, so string functions must not be used on them.
  virtual tresult VST3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

 protected:
  ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

 protected:
  ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult VST3_API setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

 protected:
  ~IPluginFactory3() = default;
};

// The one function every module exports.
using GetFactoryProc = IPluginFactory*(VST3_API*)();

}  // namespace vst3
