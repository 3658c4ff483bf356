#pragma once
// A small LV2 host for the tests, on lilv: it finds the built bundle as a host finds installed
// ones, by scanning a search path, and drives instances through the descriptor only.

#include <lilv/lilv.h>

#include <cstdint>
#include <string>

namespace lv2host {

// The lilv world over the build's plug-in folder and the system's LV2 schemas (for
// the class hierarchy), and nothing else the machine has installed. Shared by the tests.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  LilvWorld* get() const { return world_; }
  // Ostrel's plug-in, or null if the bundle was not found or not understood.
  const LilvPlugin* ostrel() const { return ostrel_; }
  // A node the caller owns; free it with lilv_node_free.
  LilvNode* uri(const char* text) const { return lilv_new_uri(world_, text); }

 private:
  LilvWorld* world_;
  const LilvPlugin* ostrel_ = nullptr;
};

World& world();

inline constexpr const char* kOstrelUri = "urn:tidewright:ostrel";

// One instance, made at the given rate, activated, and deactivated and freed when it goes.
class Instance {
 public:
  explicit Instance(double sampleRate);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool valid() const { return instance_ != nullptr; }
  void connect(std::uint32_t port, void* location) const;
  void run(std::uint32_t frames) const;
  void reactivate() const;
  const void* extensionData(const char* uri) const;

 private:
  LilvInstance* instance_;
};

}  // namespace lv2host
