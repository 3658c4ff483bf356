// Opens the structure packing the VST 3 interfaces declare their structures under (closed by
// struct_packing_end.h): 16 on 64-bit systems, 8 on 32-bit Windows and Linux, 1 on 32-bit macOS.
// On every target we build for this equals the natural layout; the pragma makes sure of it.
// Deliberately without an include guard: it is included once before and once after each group
// of structures.
#if defined(__APPLE__) && !defined(__LP64__)
#pragma pack(push, 1)
#elif defined(_WIN64) || defined(__LP64__)
#pragma pack(push, 16)
#else
#pragma pack(push, 8)
#endif
