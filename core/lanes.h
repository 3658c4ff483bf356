#pragma once
// What the stage loops ask of a lane type besides its four IEEE operations (+, -, *, / on two
// lanes, and with a double on either side). A lane type holds one value per lane, and every
// operation is one IEEE operation per lane, so any lane type gives the bits of plain doubles.
//
// Two roles:
// - A frame lane holds one frame of the channels the chain runs: a double for one channel, a
//   SamplePair for left and right (core/double_pair.h). The stage loops keep their memory in
//   frame lanes, and a phase shared by the channels is held in every lane, so it meets the
//   samples without being broadcast each frame.
// - A group lane holds several successive frames of a frame lane: a FramePair holds two frames
//   of a double. Where a chunk runs on a group lane, each stage's serial part (the phase, the
//   accumulator, the stored points, the captures) still goes frame by frame in the frame lane,
//   and only the part that carries nothing to the next frame (the curve, the ramp, the division)
//   runs on the group. A frame lane is its own group of one frame.
//
// A wider lane type (four doubles: two stereo frames, or four frames of one channel) fits in by
// giving it the same operators, `both`, `firstLane` and, as a group, a FrameGroup
// specialisation, and compiling the chunked chain (core/chunked_chain.h) with it in a
// translation unit of its own.

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

namespace ostrel {

inline double firstLane(double value) { return value; }

template <class Lane>
inline Lane allLanes(double value) {
  if constexpr (std::is_same_v<Lane, double>)
    return value;
  else
    return Lane::both(value);
}

// A lane type as a group of successive frames: which frame lane it groups, how many frames, and
// how they go in and out: gathered from frames in registers, or loaded from and stored to frames
// side by side in memory. The primary template is the group of one frame.
template <class Lane>
struct FrameGroup {
  using Frame = Lane;
  static constexpr std::size_t kFrames = 1;
  static Lane gather(const std::array<Lane, 1>& frames) { return frames[0]; }
  static Lane frame(Lane group, std::size_t) { return group; }
  static Lane load(const Lane* frames) { return frames[0]; }
  static void store(Lane group, Lane* frames) { frames[0] = group; }
};

template <class Group>
using FrameOf = typename FrameGroup<Group>::Frame;

template <class Group>
inline constexpr std::size_t kFramesPerGroup = FrameGroup<Group>::kFrames;

// The same frame in every frame of a group.
template <class Group>
inline Group spread(FrameOf<Group> frame) {
  std::array<FrameOf<Group>, kFramesPerGroup<Group>> frames;
  frames.fill(frame);
  return FrameGroup<Group>::gather(frames);
}

namespace detail {

// Work of another kind that a stage loop carries along (see runChunk): `tick(i)` runs once per
// frame, or once per group from frame i, so that the processor overlaps that work's own chain
// of operations with the stage's. By default there is none.
struct NoTask {
  void tick(std::size_t) {}
};

template <class Source>
inline void tick(Source& source, std::size_t i) {
  if constexpr (requires { source.tick(i); }) source.tick(i);
}

// What a stage loop takes as its input for frame i: the chunk's own sample, for every stage but
// the chain's first. The first takes the chain's head instead, which reads the host's buffer
// (see runChunk). It carries the task, by value as the loops hold their source, so that a task
// small enough stays in registers while a loop runs; it comes back with the source.
template <class Task = NoTask>
struct ChunkSample {
  [[no_unique_address]] Task task{};

  template <class Lane>
  Lane operator()(std::size_t, Lane sample) {
    return sample;
  }
  void tick(std::size_t i) { task.tick(i); }
};

template <class Source>
inline constexpr bool kIsChunkSample = false;
template <class Task>
inline constexpr bool kIsChunkSample<ChunkSample<Task>> = true;

// Where a stage loop puts its output for frame i: back in the chunk, for every stage but the
// chain's last. The last hands it to the chain's tail instead, which finishes the frame
// straight into the host's buffer.
template <class Lane>
struct ChunkStore {
  std::span<Lane> x;
  void operator()(std::size_t i, Lane y) const { x[i] = y; }
  // The frames of a group lane from frame i on.
  template <class Group>
  void storeGroup(std::size_t i, Group y) const {
    FrameGroup<Group>::store(y, &x[i]);
  }
};

}  // namespace detail

}  // namespace ostrel
