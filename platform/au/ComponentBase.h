#pragma once
// The root of a component and the dispatcher its entry function hands every call to. The
// dispatcher creates the instance on open (under the one lock that serialises opens), destroys
// it on close, passes every other selector to the instance, and turns any exception raised
// below it into the returned status.

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

#include "AUComponent.h"

inline constexpr OSStatus memFullErr = -108;
inline constexpr OSStatus kComponentUnexpectedError = -1;  // an exception that was not a status

class ComponentBase {
 public:
  explicit ComponentBase(AudioComponentInstance inInstance) : mComponentInstance(inInstance) {}
  virtual ~ComponentBase() = default;
  ComponentBase(const ComponentBase&) = delete;
  ComponentBase& operator=(const ComponentBase&) = delete;

  virtual void PostConstructor() {}
  virtual void PreDestructor() {}
  virtual OSStatus Version() { return 0x00000001; }

  // Serves one call on an open instance; derived classes serve their selectors and pass the
  // rest on. May throw an OSStatus.
  virtual OSStatus ComponentEntryDispatch(const ComponentParameters& params);
  virtual bool CanDo(SInt16 selector) const;

  AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
  AudioComponentDescription GetComponentDescription() const;

 protected:
  AudioComponentInstance mComponentInstance;
};

// The arguments of one call record, read in call order after checking the caller filled them.
class ComponentArguments {
 public:
  explicit ComponentArguments(const ComponentParameters& params) : mParams(params) {}

  bool Has(std::size_t count) const {
    return count <= kMaxComponentArguments && mParams.paramSize >= count * sizeof(std::uintptr_t);
  }
  UInt32 Integer(std::size_t i) const { return static_cast<UInt32>(mParams.params[i]); }
  Float32 Float(std::size_t i) const;
  template <class T>
  T* Pointer(std::size_t i) const {
    return reinterpret_cast<T*>(mParams.params[i]);
  }

 private:
  const ComponentParameters& mParams;
};

template <class Class>
class ComponentEntryPoint {
 public:
  static OSStatus Dispatch(ComponentParameters* params, Class* obj) {
    try {
      if (params == nullptr) return paramErr;
      const ComponentArguments args(*params);
      switch (params->what) {
        case kComponentOpenSelect:
          if (!args.Has(1) || args.template Pointer<ComponentInstanceRecord>(0) == nullptr)
            return paramErr;
          return Open(args.template Pointer<ComponentInstanceRecord>(0));
        case kComponentCloseSelect:
          if (obj == nullptr) return badComponentInstance;
          Close(obj);
          return noErr;
        default:
          if (obj == nullptr) return badComponentInstance;
          return obj->ComponentEntryDispatch(*params);
      }
    } catch (OSStatus status) {
      return status;
    } catch (const std::bad_alloc&) {
      return memFullErr;
    } catch (...) {
      return kComponentUnexpectedError;
    }
  }

 private:
  static std::mutex& OpenLock() {
    static std::mutex lock;
    return lock;
  }

  static OSStatus Open(ComponentInstance instance) {
    const std::lock_guard<std::mutex> hold(OpenLock());
    auto created = std::make_unique<Class>(instance);  // freed if construction fails
    created->PostConstructor();
    SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(created.release()));
    return noErr;
  }

  static void Close(Class* obj) {
    const std::unique_ptr<Class> owned(obj);  // destroyed however PreDestructor ends
    SetComponentInstanceStorage(owned->GetComponentInstance(), nullptr);
    owned->PreDestructor();
  }
};
