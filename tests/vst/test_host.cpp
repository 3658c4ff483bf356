/*
 * Plays the host's side of the VST 2 interface against the built plug-in. The library is loaded on
 * first use and shared from then on; an Instance gets an effect record from an entry point and
 * reaches the plug-in only through function pointers read from that record. Calls the plug-in
 * makes back are appended to one shared log, so entries from earlier instances stay there until
 * something clears them.
 */
#include "test_host.h"

#include <stdexcept>

#include "tests/build_tree_path.h"

namespace vsthost {

HostLog& hostLog() {
  static HostLog log;
  return log;
}

std::intptr_t hostCallback(void* effect, std::int32_t opcode, std::int32_t /*index*/,
                           std::intptr_t /*value*/, void* /*ptr*/, float /*opt*/) {
  hostLog().calls.push_back({effect, opcode});
  // The answer is looked up at each call, so a changed versionAnswer takes effect from the next
  // query on. Any other opcode gets 0.
  return opcode == host_op::kVersion ? hostLog().versionAnswer : 0;
}

const std::string& builtPluginPath() {
  static const std::string path = buildtree::systemPath(OSTREL_PLUGIN_PATH);
  return path;
}

loader::PluginLibrary& plugin() {
  static loader::PluginLibrary library(builtPluginPath());
  return library;
}

EntryProc entryPoint(const char* name) { return plugin().function<EntryProc>(name); }

Instance::Instance(const char* entryName) {
  const EntryProc entry = entryPoint(entryName);
  // Throwing from the constructor means the destructor does not run, so no close is sent for an
  // effect that was never made.
  if (entry == nullptr) throw std::runtime_error("no entry point " + std::string(entryName));
  record_ = entry(hostCallback);
  if (record_ == nullptr) throw std::runtime_error("the entry point gave no effect");
}

Instance::~Instance() {
  if (record_ != nullptr) dispatch(op::kClose);
}

std::intptr_t Instance::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float opt) const {
  return field<DispatcherProc>(kLayout.dispatcher)(record_, opcode, index, value, ptr, opt);
}

void Instance::setParameter(std::int32_t index, float value) const {
  field<SetParameterProc>(kLayout.setParameter)(record_, index, value);
}

float Instance::getParameter(std::int32_t index) const {
  return field<GetParameterProc>(kLayout.getParameter)(record_, index);
}

void Instance::processReplacing(float** in, float** out, std::int32_t frames) const {
  field<ProcessProc>(kLayout.processReplacing)(record_, in, out, frames);
}

void Instance::processDoubleReplacing(double** in, double** out, std::int32_t frames) const {
  field<ProcessDoubleProc>(kLayout.processDoubleReplacing)(record_, in, out, frames);
}

void Instance::processDeprecated(float** in, float** out, std::int32_t frames) const {
  field<ProcessProc>(kLayout.process)(record_, in, out, frames);
}

std::vector<char> Instance::textQuery(std::int32_t opcode, std::int32_t index) const {
  std::vector<char> buffer(kTextBufferSize, kSentinel);
  dispatch(opcode, index, 0, buffer.data());
  return buffer;
}

std::vector<unsigned char> Instance::chunk(std::int32_t index) const {
  void* block = nullptr;
  const std::intptr_t size = dispatch(op::kGetChunk, index, 0, &block);
  // A refused or empty chunk becomes an empty vector. Otherwise the bytes are copied out at once,
  // so the result does not depend on what later happens to the plug-in's block.
  if (size <= 0 || block == nullptr) return {};
  const auto* bytes = static_cast<const unsigned char*>(block);
  return {bytes, bytes + size};
}

}  // namespace vsthost
