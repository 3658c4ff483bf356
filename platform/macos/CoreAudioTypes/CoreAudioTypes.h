/*
 * Describes audio as it passes between host and unit: a stream format says how samples are laid
 * out, a buffer list points at them, a time stamp places them on a time line and a channel layout
 * assigns them to speakers. The format decides how a buffer list is read, above all whether
 * channels share one buffer or have one each. Two of the records end in an array declared with one
 * entry but allocated for more, so sizeof gives their size for a single entry only.
 */
#pragma once
// Core Audio's base types: stream formats, buffer lists, time stamps, channel layouts and the
// common status codes, with Apple's layouts and values.

#include <MacTypes.h>

inline constexpr OSStatus kAudio_UnimplementedError = -4;
inline constexpr OSStatus kAudio_ParamError = -50;
inline constexpr OSStatus kAudio_MemFullError = -108;

// ---- stream formats ---------------------------------------------------------------------

using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

inline constexpr AudioFormatID kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'

inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 1u << 1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 1u << 3;
// Each channel has its own buffer, and the byte counts of the format then describe one channel
// instead of all.
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 1u << 5;
inline constexpr AudioFormatFlags kLinearPCMFormatFlagIsFloat = kAudioFormatFlagIsFloat;
inline constexpr AudioFormatFlags kLinearPCMFormatFlagIsNonInterleaved = kAudioFormatFlagIsNonInterleaved;
// Zero adds nothing when combined, and a test for it with & can never succeed; test for the
// big-endian bit instead.
inline constexpr AudioFormatFlags kAudioFormatFlagsNativeEndian = 0;  // little-endian hosts
// Works out as 1 | 0 | 8 = 9.
inline constexpr AudioFormatFlags kAudioFormatFlagsNativeFloatPacked =
    kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian | kAudioFormatFlagIsPacked;

struct AudioStreamBasicDescription {
  Float64 mSampleRate;
  AudioFormatID mFormatID;
  AudioFormatFlags mFormatFlags;
  UInt32 mBytesPerPacket;
  UInt32 mFramesPerPacket;
  // For 32-bit float stereo this is 8 when interleaved and 4 when not. In linear PCM a packet is
  // one frame, so mBytesPerPacket is the same.
  UInt32 mBytesPerFrame;
  UInt32 mChannelsPerFrame;
  UInt32 mBitsPerChannel;
  // Rounds the record up to 40 bytes; set to 0.
  UInt32 mReserved;
};

struct AudioStreamPacketDescription {
  SInt64 mStartOffset;
  UInt32 mVariableFramesInPacket;
  UInt32 mDataByteSize;
};

// ---- buffers ----------------------------------------------------------------------------

struct AudioBuffer {
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;
};

// Variable length: mNumberBuffers entries follow, of which the declaration shows the first.
struct AudioBufferList {
  // To allocate, add the offset of mBuffers to the entries: with 8-byte pointers, two buffers need
  // 8 + 2 * 16 = 40 bytes, while sizeof gives 24.
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[1];
};

// ---- time stamps ------------------------------------------------------------------------

using SMPTETimeType = UInt32;
using SMPTETimeFlags = UInt32;

struct SMPTETime {
  SInt16 mSubframes;
  SInt16 mSubframeDivisor;
  UInt32 mCounter;
  SMPTETimeType mType;
  SMPTETimeFlags mFlags;
  SInt16 mHours;
  SInt16 mMinutes;
  SInt16 mSeconds;
  SInt16 mFrames;
};

using AudioTimeStampFlags = UInt32;
inline constexpr AudioTimeStampFlags kAudioTimeStampSampleTimeValid = 1u << 0;

struct AudioTimeStamp {
  Float64 mSampleTime;
  UInt64 mHostTime;
  Float64 mRateScalar;
  UInt64 mWordClockTime;
  SMPTETime mSMPTETime;
  // Says which of the other members may be read; one whose bit is clear holds nothing meaningful.
  AudioTimeStampFlags mFlags;
  UInt32 mReserved;
};

// ---- channel layouts --------------------------------------------------------------------

using AudioChannelLabel = UInt32;
using AudioChannelLayoutTag = UInt32;
using AudioChannelBitmap = UInt32;
using AudioChannelFlags = UInt32;

inline constexpr AudioChannelLabel kAudioChannelLabel_UseCoordinates = 100;

inline constexpr AudioChannelLayoutTag kAudioChannelLayoutTag_UseChannelDescriptions = (0u << 16) | 0;
// Like the tag above, it carries a count of 0, so the channels must be counted from the bitmap or
// the descriptions.
inline constexpr AudioChannelLayoutTag kAudioChannelLayoutTag_UseChannelBitmap = (1u << 16) | 0;

// The channel count a layout tag carries in its low 16 bits.
inline constexpr UInt32 AudioChannelLayoutTag_GetNumberOfChannels(AudioChannelLayoutTag layoutTag) noexcept {
  // For example, (101 << 16) | 2 gives 2.
  return layoutTag & 0x0000FFFFu;
}

struct AudioChannelDescription {
  AudioChannelLabel mChannelLabel;
  AudioChannelFlags mChannelFlags;
  Float32 mCoordinates[3];
};

// Variable length: mNumberChannelDescriptions entries follow.
struct AudioChannelLayout {
  AudioChannelLayoutTag mChannelLayoutTag;
  AudioChannelBitmap mChannelBitmap;
  // Two descriptions need 12 + 2 * 20 = 52 bytes.
  UInt32 mNumberChannelDescriptions;
  AudioChannelDescription mChannelDescriptions[1];
};
