#pragma once
// The objects a host hands a plug-in: a memory stream for states, the parameter changes of one
// block, and the host application given at initialisation. They live on the host's side, so
// counting references only keeps the plug-in honest: none of them is deleted by a release.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vst3/host_application.h"
#include "platform/vst3/parameter_changes.h"
#include "platform/vst3/stream.h"

namespace vst3host {

// Objects owned by the host: queryInterface answers for FUnknown and the one interface.
template <class Interface>
class HostObject : public Interface {
 public:
  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override {
    if (obj == nullptr) return vst3::kInvalidArgument;
    if (vst3::sameUid(iid, vst3::FUnknown::iid) || vst3::sameUid(iid, Interface::iid)) {
      *obj = static_cast<Interface*>(this);
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 VST3_API addRef() override { return 1; }
  vst3::uint32 VST3_API release() override { return 1; }
};

class MemoryStream final : public HostObject<vst3::IBStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}

  vst3::tresult VST3_API read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
  vst3::tresult VST3_API write(void* buffer, vst3::int32 numBytes,
                               vst3::int32* numBytesWritten) override;
  vst3::tresult VST3_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
  vst3::tresult VST3_API tell(vst3::int64* pos) override;

  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  std::size_t position_ = 0;
};

class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
 public:
  explicit ParamValueQueue(vst3::ParamID id) : id_(id) {}
  vst3::ParamID VST3_API getParameterId() override { return id_; }
  vst3::int32 VST3_API getPointCount() override { return static_cast<vst3::int32>(points_.size()); }
  vst3::tresult VST3_API getPoint(vst3::int32 index, vst3::int32& sampleOffset,
                                  vst3::ParamValue& value) override;
  vst3::tresult VST3_API addPoint(vst3::int32 sampleOffset, vst3::ParamValue value,
                                  vst3::int32& index) override;

 private:
  struct Point {
    vst3::int32 offset;
    vst3::ParamValue value;
  };
  vst3::ParamID id_;
  std::vector<Point> points_;
};

// The queues of one block, in the order they were first asked for.
class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
 public:
  vst3::int32 VST3_API getParameterCount() override {
    return static_cast<vst3::int32>(queues_.size());
  }
  vst3::IParamValueQueue* VST3_API getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* VST3_API addParameterData(const vst3::ParamID& id,
                                                    vst3::int32& index) override;
  // Adds a point to the parameter's queue, in the order given.
  void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);
  void clear() { queues_.clear(); }

 private:
  std::vector<ParamValueQueue> queues_;
};

class HostApplication final : public HostObject<vst3::IHostApplication> {
 public:
  vst3::tresult VST3_API getName(vst3::String128 name) override;
  vst3::tresult VST3_API createInstance(vst3::TUID cid, vst3::TUID iid, void** obj) override;
};

}  // namespace vst3host
