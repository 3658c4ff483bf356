// Windows' load-time entry: it records the module handle and does nothing else, so loading
// the library costs nothing and cannot fail.

#include <windows.h>

#include "platform/vst2/audio_effect.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  vst2::hInstance = instance;
  return TRUE;
}
