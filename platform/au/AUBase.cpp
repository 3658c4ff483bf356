/*
 * Takes an Audio Unit host's selector calls and turns them into checked calls on the unit.
 * ComponentEntryDispatch unpacks the arguments and hands them to the functions for properties,
 * parameters, initialisation and rendering, which check scope, element, size and state before they
 * reach hooks such as Initialize, Render and GetProperty. Errors travel in two ways, as a returned
 * status or as a thrown error code. CreateElements has to run before an input or output is looked
 * up, and DoInitialize sizes the buffers that PullInput later fills, so the format and the slice
 * length must hold still while the unit is initialised.
 */
#include "AUBase.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace {

// The format of a new effect's input and output: 44.1 kHz stereo float, one buffer a channel.
constexpr AudioStreamBasicDescription kDefaultStreamFormat{
    44100.0, kAudioFormatLinearPCM,
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
    4, 1, 4, 2, 32, 0};

// Core Audio flags the separate layout, so a clear bit means one buffer holding all channels in
// turn, and a set bit one buffer per channel.
bool isInterleaved(const AudioStreamBasicDescription& f) {
  return (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
}

// Native-endian 32-bit float linear PCM with consistent sizes: the only sample format here.
bool isSupportedFormat(const AudioStreamBasicDescription& f) {
  // Without interleaving, the byte counts describe one channel's buffer: stereo has 4 bytes a
  // frame there and 8 when interleaved.
  const UInt32 bytesPerFrame = isInterleaved(f) ? 4 * f.mChannelsPerFrame : 4;
  // The two comparisons also refuse NaN, which fails both, and infinity, which fails the second.
  return f.mSampleRate > 0.0 && f.mSampleRate <= std::numeric_limits<Float64>::max() &&
         f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) != 0 &&
         (f.mFormatFlags & (kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger)) == 0 &&
         f.mBitsPerChannel == 32 && f.mFramesPerPacket == 1 &&
         f.mChannelsPerFrame <= AUBase::kMaxChannels && f.mBytesPerFrame == bytesPerFrame &&
         f.mBytesPerPacket == bytesPerFrame;
}

// Throws instead of returning, so the code after a call can rely on the global scope and element
// 0. A call wrong in both reports the scope.
void requireGlobal(AudioUnitScope scope, AudioUnitElement element) {
  if (scope != kAudioUnitScope_Global) throw kAudioUnitErr_InvalidScope;
  if (element != 0) throw kAudioUnitErr_InvalidElement;
}

void requireInputOrOutput(AudioUnitScope scope) {
  if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
    throw kAudioUnitErr_InvalidScope;
}

// Copied bytewise because a host's pointer arrives untyped and need not be aligned for T. T must
// be trivially copyable, here and in writeValue.
template <class T>
T readValue(const void* data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

template <class T>
void writeValue(void* data, const T& value) {
  std::memcpy(data, &value, sizeof value);
}

// The class-info "data": the global scope's element 0 as big-endian words, the scope, the
// element, the count, then (id, value bits) pairs.
constexpr std::size_t kStateHeaderWords = 3;

// Puts the most significant byte first on any machine, so 0x00000102 becomes 00 00 01 02; getWord
// reads it back the same way.
void putWord(std::vector<UInt8>& out, UInt32 w) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(UInt8(w >> shift));
}

UInt32 getWord(const UInt8* in) {
  return (UInt32(in[0]) << 24) | (UInt32(in[1]) << 16) | (UInt32(in[2]) << 8) | UInt32(in[3]);
}

// The order matters: the first four values index the numbers array in SaveState, and the name
// stays last so that kNameKey + 1 is the number of keys, 6.
enum StateKey { kVersionKey, kTypeKey, kSubtypeKey, kManufacturerKey, kDataKey, kNameKey };

CFStringRef stateKey(int key) {
  switch (key) {
    case kVersionKey: return CFSTR("version");
    case kTypeKey: return CFSTR("type");
    case kSubtypeKey: return CFSTR("subtype");
    case kManufacturerKey: return CFSTR("manufacturer");
    case kDataKey: return CFSTR("data");
    default: return CFSTR("name");
  }
}

// Releases a Core Foundation object when it goes out of scope.
struct CFOwner {
  // One reference, as a Create function returns it. The dictionary retains its values itself, so
  // this one can go at the end of the scope. A CFOwner must not be copied, or the same reference
  // would be released twice.
  CFTypeRef object;
  ~CFOwner() { CFRelease(object); }
};

std::optional<SInt32> numberFor(CFDictionaryRef state, StateKey key) {
  const void* value = CFDictionaryGetValue(state, stateKey(key));
  SInt32 n = 0;
  if (CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &n))
    return std::nullopt;
  return n;
}

}  // namespace

AUBase::AUBase(AudioComponentInstance inInstance, UInt32 numInputElements,
               UInt32 numOutputElements)
    : ComponentBase(inInstance),
      mNumInputElements(numInputElements),
      mNumOutputElements(numOutputElements) {}

AUBase::~AUBase() = default;

// The guard keeps a second call from appending another set of elements. Until the first call,
// GetInput and GetOutput return null, and GetElement throws kAudioUnitErr_InvalidElement for both
// scopes.
void AUBase::CreateElements() {
  if (mElementsCreated) return;
  for (UInt32 i = 0; i < mNumInputElements; ++i) mInputs.emplace_back(kDefaultStreamFormat);
  for (UInt32 i = 0; i < mNumOutputElements; ++i) mOutputs.emplace_back(kDefaultStreamFormat);
  mElementsCreated = true;
}

AUElement* AUBase::GetInput(UInt32 element) {
  return element < mInputs.size() ? &mInputs[element] : nullptr;
}

AUElement* AUBase::GetOutput(UInt32 element) {
  return element < mOutputs.size() ? &mOutputs[element] : nullptr;
}

// Never returns null: a wrong scope or element throws. Callers can therefore use the result at
// once, and some call this for the check alone and drop the result.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
  AUElement* found = nullptr;
  switch (scope) {
    case kAudioUnitScope_Global: found = element == 0 ? &mGlobal : nullptr; break;
    case kAudioUnitScope_Input: found = GetInput(element); break;
    case kAudioUnitScope_Output: found = GetOutput(element); break;
    default: throw kAudioUnitErr_InvalidScope;
  }
  if (found == nullptr) throw kAudioUnitErr_InvalidElement;
  return found;
}

const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope,
                                                           AudioUnitElement element) {
  // GetElement would accept the global scope, but stream formats are served for inputs and outputs
  // only.
  requireInputOrOutput(scope);
  return GetElement(scope, element)->GetStreamFormat();
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// This and the next two are the fallbacks for property ids the Dispatch functions do not handle
// themselves; by default such an id is unknown.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&,
                                 Boolean&) {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*,
                             UInt32) {
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
  return kAudioUnitErr_InvalidProperty;
}

// A count of 0 means the unit publishes no channel table, and DispatchGetPropertyInfo then reports
// the property as invalid. outInfo may be null when only the count is wanted.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
  if (outInfo != nullptr) *outInfo = nullptr;
  return 0;
}

// DoInitialize sizes the input buffers from the format, so a change while initialised would leave
// them at the old size. An override that allows it has to deal with that.
bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }

// SetFormatProperty has already checked that the format is writable and supported, so it is stored
// as it comes. The unnamed argument is the format before the change.
OSStatus AUBase::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                    const AudioStreamBasicDescription&,
                                    const AudioStreamBasicDescription& inNewFormat) {
  GetElement(inScope, inElement)->SetStreamFormat(inNewFormat);
  return noErr;
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) {
  return noErr;
}

// On success the caller owns the new dictionary and must release it; on failure *outData is left
// untouched. Parameter ids are taken to run from 0 to count - 1 without gaps.
OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
  if (outData == nullptr) return paramErr;
  std::vector<UInt8> bytes;
  const UInt32 count = mGlobal.GetNumberOfParameters();
  // Three header words and two words a parameter: two parameters take 4 × (3 + 2 × 2) = 28 bytes.
  bytes.reserve(4 * (kStateHeaderWords + 2 * std::size_t{count}));
  putWord(bytes, kAudioUnitScope_Global);
  putWord(bytes, 0);
  putWord(bytes, count);
  for (UInt32 id = 0; id < count; ++id) {
    putWord(bytes, id);
    // Storing the bits brings the value back exactly, with no rounding through text: 0.5 is
    // written as 3F 00 00 00.
    putWord(bytes, std::bit_cast<UInt32>(mGlobal.GetParameter(id)));
  }

  const AudioComponentDescription d = GetComponentDescription();
  // Indexed by StateKey, so the order is version, type, subtype, manufacturer. The unsigned
  // component codes keep their bits in the signed numbers, and RestoreState compares them in the
  // same signed form.
  const std::array<SInt32, 4> numbers{0, std::bit_cast<SInt32>(d.componentType),
                                      std::bit_cast<SInt32>(d.componentSubType),
                                      std::bit_cast<SInt32>(d.componentManufacturer)};
  CFMutableDictionaryRef state = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (state == nullptr) return memFullErr;
  bool complete = true;
  for (int key = kVersionKey; key <= kManufacturerKey; ++key) {
    const CFOwner n{CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &numbers[key])};
    complete = complete && n.object != nullptr;
    CFDictionarySetValue(state, stateKey(key), n.object);
  }
  const CFOwner data{CFDataCreate(kCFAllocatorDefault, bytes.data(), CFIndex(bytes.size()))};
  complete = complete && data.object != nullptr;
  CFDictionarySetValue(state, stateKey(kDataKey), data.object);
  CFDictionarySetValue(state, stateKey(kNameKey), CFSTR("Untitled"));
  // CFDictionarySetValue returns no status, so the number of entries is compared with the number
  // of keys.
  if (!complete || CFDictionaryGetCount(state) != kNameKey + 1) {
    CFRelease(state);
    return memFullErr;
  }
  *outData = state;
  return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef inData) {
  if (inData == nullptr || CFGetTypeID(inData) != CFDictionaryGetTypeID())
    return kAudioUnitErr_InvalidPropertyValue;
  const auto state = static_cast<CFDictionaryRef>(inData);

  const AudioComponentDescription d = GetComponentDescription();
  // A state saved by another component is refused here. An empty optional equals no number, so a
  // value that is not a number, or does not fit 32 bits, is refused in the same way.
  if (numberFor(state, kVersionKey) != 0 ||
      numberFor(state, kTypeKey) != std::bit_cast<SInt32>(d.componentType) ||
      numberFor(state, kSubtypeKey) != std::bit_cast<SInt32>(d.componentSubType) ||
      numberFor(state, kManufacturerKey) != std::bit_cast<SInt32>(d.componentManufacturer))
    return kAudioUnitErr_InvalidPropertyValue;

  const void* data = CFDictionaryGetValue(state, stateKey(kDataKey));
  if (CFGetTypeID(data) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
  const auto length = static_cast<std::size_t>(CFDataGetLength(static_cast<CFDataRef>(data)));
  const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(data));
  // The three header words must be present before the count is read at byte 8.
  if (length < 4 * kStateHeaderWords || bytes == nullptr) return kAudioUnitErr_InvalidPropertyValue;
  const UInt32 count = getWord(bytes + 8);
  // The count comes from the saved data, so it must account for the length exactly; this keeps
  // both loops below inside the bytes. A count of 3 needs 4 × (3 + 6) = 36 bytes.
  if (getWord(bytes) != kAudioUnitScope_Global || getWord(bytes + 4) != 0 ||
      length != 4 * (kStateHeaderWords + 2 * std::size_t{count}))
    return kAudioUnitErr_InvalidPropertyValue;

  // Every pair is checked before any value is set, so a refused state changes nothing.
  const UInt8* pairs = bytes + 4 * kStateHeaderWords;
  for (UInt32 i = 0; i < count; ++i)
    if (!mGlobal.HasParameter(getWord(pairs + 8 * std::size_t{i})))
      return kAudioUnitErr_InvalidPropertyValue;
  // A pair takes 8 bytes, the id and then the value's bits, so pair 1 has its id at byte 8 and its
  // value at byte 12, counted from the end of the header.
  for (UInt32 i = 0; i < count; ++i)
    mGlobal.SetParameter(getWord(pairs + 8 * std::size_t{i}),
                         std::bit_cast<Float32>(getWord(pairs + 8 * std::size_t{i} + 4)));
  return noErr;
}

// Has to list the same selectors as ComponentEntryDispatch, since a host asks here what it may
// call. Both leave the rest to ComponentBase.
bool AUBase::CanDo(SInt16 selector) const {
  switch (selector) {
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect:
    case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect:
    case kAudioUnitSetPropertySelect:
    case kAudioUnitGetParameterSelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitResetSelect:
    case kAudioUnitRenderSelect:
      return true;
    default:
      return ComponentBase::CanDo(selector);
  }
}

OSStatus AUBase::ComponentEntryDispatch(const ComponentParameters& params) {
  const ComponentArguments args(params);
  switch (params.what) {
    case kAudioUnitInitializeSelect:
      return DoInitialize();
    case kAudioUnitUninitializeSelect:
      DoCleanup();
      return noErr;
    case kAudioUnitGetPropertyInfoSelect: {
      if (!args.Has(5)) return paramErr;
      UInt32 size = 0;
      Boolean writable = false;
      const OSStatus status = DispatchGetPropertyInfo(args.Integer(0), args.Integer(1),
                                                      args.Integer(2), size, writable);
      if (status != noErr) return status;
      // Either pointer may be null when the host wants only the other answer.
      if (UInt32* out = args.Pointer<UInt32>(3)) writeValue(out, size);
      if (Boolean* out = args.Pointer<Boolean>(4)) writeValue(out, writable);
      return noErr;
    }
    case kAudioUnitGetPropertySelect: {
      if (!args.Has(5) || args.Pointer<UInt32>(4) == nullptr) return paramErr;
      UInt32 size = 0;
      Boolean writable = false;
      // Asked first because it checks scope and element and gives the size, which
      // DispatchGetProperty then relies on without checking again.
      const OSStatus status = DispatchGetPropertyInfo(args.Integer(0), args.Integer(1),
                                                      args.Integer(2), size, writable);
      if (status != noErr) return status;
      UInt32* ioSize = args.Pointer<UInt32>(4);
      void* out = args.Pointer<void>(3);
      // A null buffer asks for the size alone.
      if (out != nullptr) {
        // A buffer that is too small is refused rather than filled in part. A larger one is fine,
        // and ioSize then comes back as the size actually needed.
        if (readValue<UInt32>(ioSize) < size) return kAudioUnitErr_InvalidPropertyValue;
        const OSStatus got =
            DispatchGetProperty(args.Integer(0), args.Integer(1), args.Integer(2), out);
        if (got != noErr) return got;
      }
      writeValue(ioSize, size);
      return noErr;
    }
    case kAudioUnitSetPropertySelect:
      if (!args.Has(5) || args.Pointer<const void>(3) == nullptr) return paramErr;
      return DispatchSetProperty(args.Integer(0), args.Integer(1), args.Integer(2),
                                 args.Pointer<const void>(3), args.Integer(4));
    case kAudioUnitGetParameterSelect: {
      if (!args.Has(4) || args.Pointer<Float32>(3) == nullptr) return paramErr;
      const Float32 value = GetElement(args.Integer(1), args.Integer(2))->GetParameter(args.Integer(0));
      writeValue(args.Pointer<Float32>(3), value);
      return noErr;
    }
    case kAudioUnitSetParameterSelect:
      if (!args.Has(5)) return paramErr;
      // The value is set at once; the fifth argument, the offset in frames, must be present but is
      // not read.
      GetElement(args.Integer(1), args.Integer(2))->SetParameter(args.Integer(0), args.Float(3));
      return noErr;
    case kAudioUnitResetSelect:
      if (!args.Has(2)) return paramErr;
      return Reset(args.Integer(0), args.Integer(1));
    case kAudioUnitRenderSelect:
      if (!args.Has(5)) return paramErr;
      return DoRender(args.Pointer<AudioUnitRenderActionFlags>(0),
                      args.Pointer<const AudioTimeStamp>(1), args.Integer(2), args.Integer(3),
                      args.Pointer<AudioBufferList>(4));
    default:
      return ComponentBase::ComponentEntryDispatch(params);
  }
}

// A repeated call succeeds without doing anything. mInitialized is set last, so rendering stays
// refused until the buffers exist.
OSStatus AUBase::DoInitialize() {
  if (mInitialized) return noErr;
  try {
    const OSStatus status = Initialize();
    if (status != noErr) return status;
    const AudioStreamBasicDescription& in = GetStreamFormat(kAudioUnitScope_Input, 0);
    const UInt32 buffers = isInterleaved(in) ? 1 : in.mChannelsPerFrame;
    // AudioBufferList ends in an array of variable length, so its size is the offset of that array
    // plus the entries: two for separate stereo channels, one for interleaved. Even a count of 0
    // gets room for one entry.
    mInputListStorage = std::make_unique<std::byte[]>(
        offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers > 0 ? buffers : 1));
    // One size serves both layouts. Stereo at 512 frames takes 1024 samples; with separate
    // channels the second starts at sample 512, as PullInput reckons it.
    mInputSamples.assign(std::size_t{in.mChannelsPerFrame} * mMaxFramesPerSlice, 0.0f);
  } catch (...) {
    // Reached when Initialize or an allocation throws. When Initialize returns an error status
    // instead, Cleanup is not called, so it has to undo its own work first.
    Cleanup();
    throw;
  }
  mInitialized = true;
  return noErr;
}

// Does nothing unless DoInitialize succeeded, so a repeated call does not run Cleanup twice.
void AUBase::DoCleanup() {
  if (!mInitialized) return;
  Cleanup();
  mInputListStorage.reset();
  mInputSamples = {};
  mInitialized = false;
}

// Tells whether a buffer list has the layout the format calls for and room for the frames. Buffers
// may be larger than needed, and with 0 frames their pointers and sizes are not looked at.
// DoRender tests the host's output with it, PullInput what the callback delivered.
bool AUBase::MatchesFormat(const AudioBufferList& list, const AudioStreamBasicDescription& format,
                           UInt32 frames) {
  const bool interleaved = isInterleaved(format);
  const UInt32 buffers = interleaved ? 1 : format.mChannelsPerFrame;
  const UInt32 channelsPerBuffer = interleaved ? format.mChannelsPerFrame : 1;
  if (list.mNumberBuffers != buffers) return false;
  // Reckoned in 64 bits so that a large frame count cannot wrap to a small size. 512 frames of
  // interleaved stereo need 512 × 2 × 4 = 4096 bytes.
  const std::uint64_t bytes = std::uint64_t{frames} * channelsPerBuffer * sizeof(Float32);
  for (UInt32 i = 0; i < buffers; ++i) {
    const AudioBuffer& b = list.mBuffers[i];
    if (b.mNumberChannels != channelsPerBuffer) return false;
    if (frames > 0 && (b.mData == nullptr || b.mDataByteSize < bytes)) return false;
  }
  return true;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioActionFlags,
                          const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                          UInt32 inNumberFrames, AudioBufferList* ioData) {
  if (ioActionFlags == nullptr || inTimeStamp == nullptr || ioData == nullptr) return paramErr;
  if (!mInitialized) return kAudioUnitErr_Uninitialized;
  if (inBusNumber >= mOutputs.size()) return kAudioUnitErr_InvalidElement;
  // The input buffers hold mMaxFramesPerSlice frames a channel, so a longer call would run past
  // their end.
  if (inNumberFrames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
  if (!MatchesFormat(*ioData, mOutputs[inBusNumber].GetStreamFormat(), inNumberFrames))
    return paramErr;
  // Lent to PullInput for the length of this call; the list belongs to the host and may be gone
  // once the call returns.
  mRenderOutput = ioData;
  const OSStatus status = Render(*ioActionFlags, *inTimeStamp, inNumberFrames);
  mRenderOutput = nullptr;
  return status;
}

// Has the host's callback deliver the frames of input 0. With intoOutput the callback is offered
// the output's own buffers, so the unit can work in place; this needs a call from within Render,
// and an output list with at least as many buffers as the input format has. Otherwise the samples
// land in mInputSamples.
OSStatus AUBase::PullInput(AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames,
                           bool intoOutput, AudioBufferList*& outInput) {
  if (!HasInput()) return kAudioUnitErr_NoConnection;
  const AudioStreamBasicDescription& format = mInputs[0].GetStreamFormat();
  const bool interleaved = isInterleaved(format);
  const UInt32 buffers = interleaved ? 1 : format.mChannelsPerFrame;
  const UInt32 channelsPerBuffer = interleaved ? format.mChannelsPerFrame : 1;
  const UInt32 bytes = UInt32(std::size_t{inNumberFrames} * channelsPerBuffer * sizeof(Float32));

  auto* input = std::launder(reinterpret_cast<AudioBufferList*>(mInputListStorage.get()));
  // The list is filled in afresh for each pull, because the callback may have changed its pointers
  // and sizes the time before.
  input->mNumberBuffers = buffers;
  for (UInt32 i = 0; i < buffers; ++i) {
    void* samples = intoOutput ? mRenderOutput->mBuffers[i].mData
                               : mInputSamples.data() + std::size_t{i} * mMaxFramesPerSlice;
    input->mBuffers[i] = AudioBuffer{channelsPerBuffer, bytes, samples};
  }
  const OSStatus status = mRenderCallback.inputProc(mRenderCallback.inputProcRefCon, &ioActionFlags,
                                                    &inTimeStamp, 0, inNumberFrames, input);
  if (status != noErr) return status;
  // The callback may have pointed the list at buffers of its own; they must still fit.
  if (!MatchesFormat(*input, format, inNumberFrames)) return paramErr;
  // Set only on success. It points into mInputListStorage, so it holds until the next pull or
  // DoCleanup.
  outInput = input;
  return noErr;
}

// Serves the info and the get selector alike, so each size reported here must match what
// DispatchGetProperty writes for the same id. Too small a size would let that write run past the
// host's buffer.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32& outDataSize,
                                         Boolean& outWritable) {
  // Read-only unless a case below says otherwise.
  outWritable = false;
  switch (inID) {
    case kAudioUnitProperty_ClassInfo:
      requireGlobal(inScope, inElement);
      outDataSize = sizeof(CFPropertyListRef);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
      requireInputOrOutput(inScope);
      // Called only because it throws for an element that does not exist.
      GetElement(inScope, inElement);
      outDataSize = inID == kAudioUnitProperty_SampleRate ? sizeof(Float64)
                                                          : sizeof(AudioStreamBasicDescription);
      // The answer can change over time: by default it is true before initialisation and false
      // after it.
      outWritable = StreamFormatWritable(inScope, inElement);
      return noErr;
    case kAudioUnitProperty_ParameterList:
      outDataSize = GetElement(inScope, inElement)->GetNumberOfParameters() *
                    UInt32{sizeof(AudioUnitParameterID)};
      return noErr;
    case kAudioUnitProperty_ParameterInfo:
      GetElement(inScope, 0);  // the element field carries the parameter id
      outDataSize = sizeof(AudioUnitParameterInfo);
      return noErr;
    case kAudioUnitProperty_Latency:
      requireGlobal(inScope, inElement);
      outDataSize = sizeof(Float64);
      return noErr;
    case kAudioUnitProperty_TailTime:
      // A unit without a tail reports the property as unknown, whatever the scope.
      if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
      requireGlobal(inScope, inElement);
      outDataSize = sizeof(Float64);
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
      const UInt32 count = SupportedNumChannels(nullptr);
      if (count == 0) return kAudioUnitErr_InvalidProperty;
      requireGlobal(inScope, inElement);
      outDataSize = count * UInt32{sizeof(AUChannelInfo)};
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      requireGlobal(inScope, inElement);
      outDataSize = sizeof(UInt32);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
      // The element field carries the parameter id here too. The null pointer asks only whether
      // there are strings, so no array is wanted.
      const OSStatus status = GetParameterValueStrings(inScope, inElement, nullptr);
      if (status != noErr) return status;
      outDataSize = sizeof(CFArrayRef);
      return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
      if (inScope != kAudioUnitScope_Input) throw kAudioUnitErr_InvalidScope;
      GetElement(inScope, inElement);
      outDataSize = sizeof(AURenderCallbackStruct);
      outWritable = true;
      return noErr;
    default:
      return GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
  }
}

// Counts on DispatchGetPropertyInfo having accepted the same id, scope and element, and on outData
// having room for the size it gave. That is why the latency and tail cases check nothing here.
OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, void* outData) {
  switch (inID) {
    case kAudioUnitProperty_ClassInfo: {
      CFPropertyListRef state = nullptr;
      const OSStatus status = SaveState(&state);
      // The reference SaveState created passes to the host, which has to release it.
      if (status == noErr) writeValue(outData, state);
      return status;
    }
    case kAudioUnitProperty_SampleRate:
      writeValue(outData, GetStreamFormat(inScope, inElement).mSampleRate);
      return noErr;
    case kAudioUnitProperty_StreamFormat:
      writeValue(outData, GetStreamFormat(inScope, inElement));
      return noErr;
    case kAudioUnitProperty_ParameterList: {
      const UInt32 count = GetElement(inScope, inElement)->GetNumberOfParameters();
      auto* out = static_cast<UInt8*>(outData);
      // Ids run from 0 and take 4 bytes each, so id 2 lands at byte 8.
      for (AudioUnitParameterID id = 0; id < count; ++id) writeValue(out + 4 * std::size_t{id}, id);
      return noErr;
    }
    case kAudioUnitProperty_ParameterInfo: {
      // Handed over as the host gave it: whatever the unit does not write stays the host's.
      auto info = readValue<AudioUnitParameterInfo>(outData);
      const OSStatus status = GetParameterInfo(inScope, inElement, info);
      writeValue(outData, info);
      return status;
    }
    case kAudioUnitProperty_Latency:
      writeValue(outData, GetLatency());
      return noErr;
    case kAudioUnitProperty_TailTime:
      writeValue(outData, GetTailTime());
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
      const AUChannelInfo* table = nullptr;
      const UInt32 count = SupportedNumChannels(&table);
      // Copies as many entries as the size reported earlier was based on, so SupportedNumChannels
      // must give the same count with and without a pointer.
      if (table != nullptr) std::memcpy(outData, table, count * sizeof(AUChannelInfo));
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      writeValue(outData, mMaxFramesPerSlice);
      return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
      CFArrayRef strings = nullptr;
      const OSStatus status = GetParameterValueStrings(inScope, inElement, &strings);
      if (status == noErr) writeValue(outData, strings);
      return status;
    }
    case kAudioUnitProperty_SetRenderCallback:
      return kAudioUnitErr_InvalidProperty;  // set only
    default:
      return GetProperty(inID, inScope, inElement, outData);
  }
}

OSStatus AUBase::SetFormatProperty(AudioUnitScope inScope, AudioUnitElement inElement,
                                   const AudioStreamBasicDescription& format) {
  // Comes first because it throws for a wrong scope or element. It is a copy, since the element's
  // own format is overwritten by the change and a reference would then show the new one.
  const AudioStreamBasicDescription previous = GetStreamFormat(inScope, inElement);
  if (!StreamFormatWritable(inScope, inElement)) return kAudioUnitErr_PropertyNotWritable;
  if (!isSupportedFormat(format)) return kAudioUnitErr_FormatNotSupported;
  return ChangeStreamFormat(inScope, inElement, previous, format);
}

// The cases that read inData check its size first; a longer block is accepted and the rest
// ignored.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, const void* inData,
                                     UInt32 inDataSize) {
  switch (inID) {
    case kAudioUnitProperty_ClassInfo:
      requireGlobal(inScope, inElement);
      if (inDataSize < sizeof(CFPropertyListRef)) return kAudioUnitErr_InvalidPropertyValue;
      return RestoreState(readValue<CFPropertyListRef>(inData));
    case kAudioUnitProperty_SampleRate: {
      if (inDataSize < sizeof(Float64)) return kAudioUnitErr_InvalidPropertyValue;
      // The rate is changed within the whole current format and takes the same path as a full
      // format change, so a rate of 0 or NaN is refused by isSupportedFormat.
      AudioStreamBasicDescription format = GetStreamFormat(inScope, inElement);
      format.mSampleRate = readValue<Float64>(inData);
      return SetFormatProperty(inScope, inElement, format);
    }
    case kAudioUnitProperty_StreamFormat:
      if (inDataSize < sizeof(AudioStreamBasicDescription)) return kAudioUnitErr_InvalidPropertyValue;
      return SetFormatProperty(inScope, inElement,
                               readValue<AudioStreamBasicDescription>(inData));
    case kAudioUnitProperty_MaximumFramesPerSlice: {
      requireGlobal(inScope, inElement);
      if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
      if (mInitialized) return kAudioUnitErr_Initialized;  // the render buffers are sized by it
      const auto frames = readValue<UInt32>(inData);
      // Zero would leave no room to render, and the upper limit bounds what DoInitialize
      // allocates.
      if (frames == 0 || frames > kMaxFramesPerSliceLimit) return kAudioUnitErr_InvalidPropertyValue;
      mMaxFramesPerSlice = frames;
      return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
      if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
      GetElement(inScope, inElement);
      if (inDataSize < sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
      mRenderCallback = readValue<AURenderCallbackStruct>(inData);
      return noErr;
    // These ids exist but can only be read, so the host hears that they are not writable rather
    // than unknown.
    case kAudioUnitProperty_ParameterList:
    case kAudioUnitProperty_ParameterInfo:
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
    case kAudioUnitProperty_SupportedNumChannels:
    case kAudioUnitProperty_ParameterValueStrings:
      return kAudioUnitErr_PropertyNotWritable;
    default:
      return SetProperty(inID, inScope, inElement, inData, inDataSize);
  }
}
