#pragma once
// A small VST 2 host for the tests: it loads the built plug-in, makes instances through the
// entry point and calls them only through the effect record, as a real host does.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fact_sheet.h"
#include "platform/loader/plugin_library.h"

namespace vsthost {

// What the plug-in asked of the host, and what the host answers to the version query.
struct HostLog {
  struct Call {
    void* effect;
    std::int32_t opcode;
  };
  std::vector<Call> calls;
  std::intptr_t versionAnswer = 2400;
};

// The one host log; the host callback has no context of its own but the effect pointer.
HostLog& hostLog();
std::intptr_t hostCallback(void* effect, std::int32_t opcode, std::int32_t index,
                           std::intptr_t value, void* ptr, float opt);

// The plug-in this test program was built with: the build tree's path, as the target's system
// spells it.
const std::string& builtPluginPath();

// The loaded plug-in, shared by all tests of the program.
loader::PluginLibrary& plugin();
EntryProc entryPoint(const char* name = "VSTPluginMain");

template <class T>
T readField(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

// One plug-in instance; closed through effClose when it goes.
class Instance {
 public:
  explicit Instance(const char* entryName = "VSTPluginMain");
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void* record() const { return record_; }
  template <class T>
  T field(std::size_t offset) const {
    return readField<T>(record_, offset);
  }

  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f) const;
  void setParameter(std::int32_t index, float value) const;
  float getParameter(std::int32_t index) const;
  void processReplacing(float** in, float** out, std::int32_t frames) const;
  void processDoubleReplacing(double** in, double** out, std::int32_t frames) const;
  void processDeprecated(float** in, float** out, std::int32_t frames) const;

  // The text a query writes into a buffer pre-filled with a sentinel; the whole buffer.
  std::vector<char> textQuery(std::int32_t opcode, std::int32_t index = 0) const;
  std::vector<unsigned char> chunk(std::int32_t index = 0) const;

 private:
  void* record_ = nullptr;
};

inline constexpr char kSentinel = '\x5A';
inline constexpr std::size_t kTextBufferSize = 256;

}  // namespace vsthost
