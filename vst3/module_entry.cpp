// What the module exports: the factory, and the load and unload calls each system's hosts
// make. The module has nothing to set up or tear down, so those only answer yes.

#include "platform/vst3/plugin_factory.h"
#include "vst3/plugin_factory.h"

extern "C" {

vst3::IPluginFactory* VST3_API GetPluginFactory() { return ostrel::pluginFactory(); }

#if defined(_WIN32)
bool VST3_API InitDll() { return true; }
bool VST3_API ExitDll() { return true; }
#elif defined(__APPLE__)
bool bundleEntry(void* /*bundle*/) { return true; }
bool bundleExit() { return true; }
#else
bool ModuleEntry(void* /*sharedLibraryHandle*/) { return true; }
bool ModuleExit() { return true; }
#endif

}  // extern "C"
