#pragma once
// The structure packing the VST 3 interfaces declare their structures under: 16 on 64-bit
// systems, 8 on 32-bit Windows and Linux, 1 on 32-bit macOS. On every target we build for this
// equals the natural layout; the pragma makes sure of it. A macro, because #pragma pack takes
// only a literal; each header opens and closes it around its structures itself, since a
// packing changed by an included file is a fault clang warns about.
#if defined(__APPLE__) && !defined(__LP64__)
#define VST3_STRUCT_PACKING 1
#elif defined(_WIN64) || defined(__LP64__)
#define VST3_STRUCT_PACKING 16
#else
#define VST3_STRUCT_PACKING 8
#endif
