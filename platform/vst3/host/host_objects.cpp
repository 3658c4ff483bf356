/*
 * Implements the host-side objects a plug-in calls back into. MemoryStream is a growing byte
 * buffer whose single position is shared by read, write and seek, so bytes just written must be
 * sought back to, or handed to a new stream, before they can be read. ParameterChanges keeps one
 * ParamValueQueue per parameter id: add finds or makes the queue and appends a point, and the
 * plug-in reads queues and points back by index. HostApplication gives a name and makes no
 * objects.
 */
#include "platform/vst3/host/host_objects.h"

#include <algorithm>
#include <cstring>

#include "platform/vst3/utf16_text.h"

namespace vst3host {

using namespace vst3;

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  // Seek may have put the position past the end, so it is capped first; otherwise the unsigned
  // subtraction would wrap to a huge count. With 10 bytes and position 8, a request for 4 gives 2;
  // at position 12 it gives 0, still with kResultOk.
  const std::size_t n = std::min(static_cast<std::size_t>(numBytes),
                                 bytes_.size() - std::min(position_, bytes_.size()));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  const auto n = static_cast<std::size_t>(numBytes);
  // After a seek past the end, the resize fills the gap with zero bytes.
  if (bytes_.size() < position_ + n) bytes_.resize(position_ + n);
  if (n > 0) std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // An unknown mode gives -1, which the check below turns away.
  const int64 base = mode == kIBSeekSet   ? 0
                     : mode == kIBSeekCur ? static_cast<int64>(position_)
                     : mode == kIBSeekEnd ? static_cast<int64>(bytes_.size())
                                          : -1;
  if (base < 0 || base + pos < 0) return kInvalidArgument;
  position_ = static_cast<std::size_t>(base + pos);
  if (result != nullptr) *result = static_cast<int64>(position_);
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = static_cast<int64>(position_);
  return kResultOk;
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return kInvalidArgument;
  sampleOffset = points_[static_cast<std::size_t>(index)].offset;
  value = points_[static_cast<std::size_t>(index)].value;
  return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  points_.push_back({sampleOffset, value});
  index = getPointCount() - 1;
  return kResultOk;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= getParameterCount()) return nullptr;
  return &queues_[static_cast<std::size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
  for (std::size_t i = 0; i < queues_.size(); ++i)
    if (queues_[i].getParameterId() == id) {
      index = static_cast<int32>(i);
      return &queues_[i];
    }
  queues_.emplace_back(id);
  index = getParameterCount() - 1;
  return &queues_.back();
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
  int32 index = 0;
  // The one variable takes the queue's index and then the point's; neither is needed here.
  addParameterData(id, index)->addPoint(offset, value, index);
}

tresult HostApplication::getName(String128 name) {
  copyToUtf16("vst3host", name, 128);
  return kResultOk;
}

tresult HostApplication::createInstance(TUID /*cid*/, TUID /*iid*/, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return kNotImplemented;
}

}  // namespace vst3host
