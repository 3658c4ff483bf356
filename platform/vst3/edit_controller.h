/*
 * Gives the host a parameter list that it reads by index and then addresses by ID, with values
 * crossing the interface normalized to 0..1. Edits made in the plug-in's own view go out through
 * the IComponentHandler that the host passes to setComponentHandler; changes from the host come in
 * through setParamNormalized. The controller may live apart from the component, so
 * setComponentState brings the component's state over to it.
 */
#pragma once
// IEditController: the parameters as the host shows and edits them, and the host's handler
// through which a controller reports edits.

#include "platform/vst3/plugin_factory.h"
#include "platform/vst3/stream.h"
#include "platform/vst3/struct_packing.h"
#include "platform/vst3/vst_types.h"

namespace vst3 {

class IPlugView;

#pragma pack(push, VST3_STRUCT_PACKING)
struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // 0 means a continuous parameter; otherwise it is one less than the number of states, so an
  // on/off switch has 1.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
#pragma pack(pop)

// The ID and three 256-byte strings end at 772, and stepCount brings the double to 776, a multiple
// of 8, so no padding is needed.
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              sizeof(ParameterInfo) == 792);

class IComponentHandler : public FUnknown {
 public:
  // One gesture is beginEdit, then the performEdit calls, then endEdit, all with the same ID, so
  // the host can treat them as a unit when recording automation.
  virtual tresult VST3_API beginEdit(ParamID id) = 0;
  virtual tresult VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult VST3_API endEdit(ParamID id) = 0;
  virtual tresult VST3_API restartComponent(int32 flags) = 0;
  static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

 protected:
  ~IComponentHandler() = default;
};

class IEditController : public IPluginBase {
 public:
  virtual tresult VST3_API setComponentState(IBStream* state) = 0;
  virtual tresult VST3_API setState(IBStream* state) = 0;
  virtual tresult VST3_API getState(IBStream* state) = 0;
  virtual int32 VST3_API getParameterCount() = 0;
  virtual tresult VST3_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                 String128 string) = 0;
  virtual tresult VST3_API getParamValueByString(ParamID id, TChar* string,
                                                 ParamValue& valueNormalized) = 0;
  virtual ParamValue VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue VST3_API getParamNormalized(ParamID id) = 0;
  virtual tresult VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult VST3_API setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* VST3_API createView(FIDString name) = 0;
  static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

 protected:
  ~IEditController() = default;
};

}  // namespace vst3
