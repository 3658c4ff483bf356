/*
 * Opens the binary inside a bundle and keeps it open for as long as its factory is needed. The
 * constructor works out the path, loads the library, calls the entry function and only then asks
 * for the factory; it stops at the first step that fails, with error_ set. A Vst3Instance runs
 * code from this library, so it has to be destroyed before its module.
 */
#include "platform/vst3/host/vst3_module.h"

namespace vst3host {
namespace {

#if defined(_WIN32)
using EntryProc = bool(VST3_API*)();
constexpr char kEntryName[] = "InitDll";
constexpr char kExitName[] = "ExitDll";
#if defined(_WIN64)
constexpr char kArchitecture[] = "x86_64-win";
#else
constexpr char kArchitecture[] = "x86-win";
#endif
#else
using EntryProc = bool (*)(void*);
constexpr char kEntryName[] = "ModuleEntry";
constexpr char kExitName[] = "ModuleExit";
#if defined(__x86_64__)
constexpr char kArchitecture[] = "x86_64-linux";
#elif defined(__aarch64__)
constexpr char kArchitecture[] = "aarch64-linux";
#else
constexpr char kArchitecture[] = "i386-linux";
#endif
#endif
using ExitProc = bool(VST3_API*)();

// The bundle's name without folders or its last extension: "/x/My.Gain.vst3/" loses the trailing
// slash, then becomes "My.Gain.vst3" and then "My.Gain".
std::string stemOf(std::string bundle) {
  while (!bundle.empty() && (bundle.back() == '/' || bundle.back() == '\\')) bundle.pop_back();
  const auto slash = bundle.find_last_of("/\\");
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string Vst3Module::modulePathIn(const std::string& bundle) {
#if defined(_WIN32)
  return bundle + "\\Contents\\" + kArchitecture + "\\" + stemOf(bundle) + ".vst3";
#else
  return bundle + "/Contents/" + kArchitecture + "/" + stemOf(bundle) + ".so";
#endif
}

Vst3Module::Vst3Module(const std::string& bundle) : modulePath_(modulePathIn(bundle)) {
  library_ = std::make_unique<loader::PluginLibrary>(modulePath_);
  if (!library_->loaded()) {
    error_ = "cannot open " + modulePath_ + ": " + library_->error();
    return;
  }
  const auto entry = library_->function<EntryProc>(kEntryName);
#if defined(_WIN32)
  // Without the entry function entered_ is still true, so the destructor looks for the exit
  // function all the same.
  entered_ = entry == nullptr || entry();  // optional on Windows
#else
  entered_ = entry != nullptr && entry(library_->nativeHandle());
#endif
  if (!entered_) {
    error_ = modulePath_ + ": " + kEntryName + " is missing or failed";
    return;
  }
  const auto getFactory = library_->function<vst3::GetFactoryProc>("GetPluginFactory");
  factory_ = getFactory != nullptr ? getFactory() : nullptr;
  if (factory_ == nullptr) error_ = modulePath_ + ": no GetPluginFactory, or it gave no factory";
}

Vst3Module::~Vst3Module() {
  // The factory's code lives in the library, so it is released before the exit call. library_
  // closes after this body, when the members are destroyed.
  if (factory_ != nullptr) factory_->release();
  if (entered_)
    if (const auto exit = library_->function<ExitProc>(kExitName)) exit();
}

}  // namespace vst3host
