/*
 * Lets a host discover a component's buses, switch them on or off, and save or restore its state.
 * The host asks getBusCount for a media type and direction, then calls getBusInfo for each index
 * below that count, which fills a record the caller owns. Buses are chosen before setActive turns
 * the component on, and the content of the state stream is the component's own affair.
 */
#pragma once
// IComponent: the processing part's buses, activation and state.

#include "platform/vst3/plugin_factory.h"
#include "platform/vst3/stream.h"
#include "platform/vst3/struct_packing.h"
#include "platform/vst3/vst_types.h"

namespace vst3 {

#pragma pack(push, VST3_STRUCT_PACKING)
struct BusInfo {
  enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
#pragma pack(pop)

// Three four-byte fields and 256 bytes of name put busType at 12 + 256 = 268; two more four-byte
// fields end at 276.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268);
static_assert(sizeof(RoutingInfo) == 12);

// The class category of an audio component.
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";

enum ComponentFlags : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

class IComponent : public IPluginBase {
 public:
  // Writes the ID of the class the host creates as the separate edit controller.
  virtual tresult VST3_API getControllerClassId(TUID classId) = 0;
  virtual tresult VST3_API setIoMode(IoMode mode) = 0;
  virtual int32 VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                      BusInfo& bus) = 0;
  virtual tresult VST3_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult VST3_API activateBus(MediaType type, BusDirection dir, int32 index,
                                       TBool state) = 0;
  virtual tresult VST3_API setActive(TBool state) = 0;
  virtual tresult VST3_API setState(IBStream* state) = 0;
  virtual tresult VST3_API getState(IBStream* state) = 0;
  static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

 protected:
  ~IComponent() = default;
};

}  // namespace vst3
