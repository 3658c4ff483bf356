#pragma once
// The root of the VST 3 interfaces: the basic types, the result codes, the 16-byte interface
// ids and FUnknown. Written from the interfaces' published binary layout. Two things differ
// between Windows and the other systems, and both are fixed here: on Windows the ids are laid
// out as COM's GUIDs and the results are COM's HRESULTs; everywhere else the ids are the four
// words in big-endian order and the results small integers. 32-bit Windows calls every
// interface function with __stdcall.

#include <array>
#include <cstdint>
#include <cstring>

// The calling convention of every interface function and entry point. A macro because
// nothing else can name a calling convention.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3_API __stdcall
#else
#define VST3_API
#endif

namespace vst3 {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tresult = int32;
using FIDString = const char8*;

#if defined(_WIN32)
inline constexpr bool kComCompatible = true;
#else
inline constexpr bool kComCompatible = false;
#endif

// The results as each system's hosts expect them.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kNoInterface = kComCompatible ? static_cast<tresult>(0x80004002u) : -1;
inline constexpr tresult kInvalidArgument =
    kComCompatible ? static_cast<tresult>(0x80070057u) : 2;
inline constexpr tresult kNotImplemented = kComCompatible ? static_cast<tresult>(0x80004001u) : 3;
inline constexpr tresult kInternalError = kComCompatible ? static_cast<tresult>(0x80004005u) : 4;
inline constexpr tresult kNotInitialized = kComCompatible ? static_cast<tresult>(0x8000FFFFu) : 5;
inline constexpr tresult kOutOfMemory = kComCompatible ? static_cast<tresult>(0x8007000Eu) : 6;

// An id as it crosses the interface: 16 bytes, passed as a pointer to the first.
using TUID = char[16];
using Uid = std::array<char, 16>;

// An id from the four 32-bit words it is written as. On Windows the first word is stored
// little-endian and the second as two little-endian halves swapped, as a GUID's Data1, Data2
// and Data3 are; the rest, and everything elsewhere, is big-endian.
constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  const auto byte = [](uint32 word, int shift) { return static_cast<char>((word >> shift) & 0xFF); };
  Uid id{};
  if constexpr (kComCompatible) {
    id[0] = byte(l1, 0), id[1] = byte(l1, 8), id[2] = byte(l1, 16), id[3] = byte(l1, 24);
    id[4] = byte(l2, 16), id[5] = byte(l2, 24), id[6] = byte(l2, 0), id[7] = byte(l2, 8);
  } else {
    id[0] = byte(l1, 24), id[1] = byte(l1, 16), id[2] = byte(l1, 8), id[3] = byte(l1, 0);
    id[4] = byte(l2, 24), id[5] = byte(l2, 16), id[6] = byte(l2, 8), id[7] = byte(l2, 0);
  }
  for (int i = 0; i < 4; ++i) {
    id[8 + i] = byte(l3, 24 - 8 * i);
    id[12 + i] = byte(l4, 24 - 8 * i);
  }
  return id;
}

// Whether the 16 bytes at `id` are `uid`. A null id is no id.
inline bool sameUid(const void* id, const Uid& uid) {
  return id != nullptr && std::memcmp(id, uid.data(), uid.size()) == 0;
}

// Interfaces declare no destructor: an object goes when its last reference is released.
class FUnknown {
 public:
  virtual tresult VST3_API queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 VST3_API addRef() = 0;
  virtual uint32 VST3_API release() = 0;
  static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

 protected:
  ~FUnknown() = default;
};

}  // namespace vst3
