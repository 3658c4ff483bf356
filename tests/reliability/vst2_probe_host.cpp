/*
 * Loads a plug-in library, looks up its entry point and opens instances that this host drives
 * through their effect records. A failed load or a missing symbol leaves the entry null and a text
 * in error_, so create() returns null and the Vst2Instance constructor throws. The callback
 * answers from constants and touches no shared state.
 */
#include "vst2_probe_host.h"

#include <stdexcept>

#include "tests/build_tree_path.h"

namespace probe {

std::intptr_t hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void*, float) {
  switch (opcode) {
    case vst2::audioMasterVersion:
      return 2400;
    case vst2::audioMasterGetSampleRate:
      return 44100;
    case vst2::audioMasterGetBlockSize:
      return 512;
    default:
      return 0;
  }
}

Vst2Library::Vst2Library(const std::string& path) : library_(std::in_place, path) {
  if (!library_->loaded()) {
    error_ = library_->error();
    return;
  }
  entry_ = library_->function<PluginEntry>("VSTPluginMain");
  if (entry_ == nullptr) error_ = "no VSTPluginMain";
}

const std::string& builtVst2Path() {
  static const std::string path = buildtree::systemPath(OSTREL_PLUGIN_PATH);
  return path;
}

vst2::AEffect* Vst2Library::create() const {
  return entry_ != nullptr ? entry_(hostCallback) : nullptr;
}

Vst2Instance::Vst2Instance(const Vst2Library& library) : effect_(library.create()) {
  if (effect_ == nullptr) throw std::runtime_error("the plug-in made no instance");
  dispatch(vst2::effOpen);
}

// A constructor that throws gets no destructor call, so effect_ is non-null here and effClose
// needs no check.
Vst2Instance::~Vst2Instance() { dispatch(vst2::effClose); }

void Vst2Instance::start(float sampleRate, std::int32_t blockSize) const {
  dispatch(vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(vst2::effSetBlockSize, 0, blockSize);
  dispatch(vst2::effMainsChanged, 0, 1);
}

}  // namespace probe
