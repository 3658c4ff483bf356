#pragma once
// The channel records read into lanes and written back, field by field: one channel's record as
// doubles, or a left and a right record side by side in SamplePairs. Each field is read and
// written eight bytes at a time, as the records store them.

#include "core/channel_state.h"
#include "core/chunked_chain.h"
#include "core/double_pair.h"

namespace ostrel {

using HistoryField = SmoothingHistory ChannelState::*;
using HeldField = double ChannelState::*;

template <class Lane>
struct RecordLanes;

// One channel's record in doubles.
template <>
struct RecordLanes<double> {
  using Lane = double;
  ChannelState& channel;

  SmoothingHistory load(HistoryField which) const { return channel.*which; }
  void store(HistoryField which, const SmoothingHistory& h) const { channel.*which = h; }
  double load(HeldField which) const { return channel.*which; }
  void store(HeldField which, double value) const { channel.*which = value; }
};

// The left and the right record in SamplePairs.
template <>
struct RecordLanes<SamplePair> {
  using Lane = SamplePair;
  ChannelState& left;
  ChannelState& right;

  BasicSmoothingHistory<SamplePair> load(HistoryField which) const {
    const SmoothingHistory& l = left.*which;
    const SmoothingHistory& r = right.*which;
    return {SamplePair::load(l.accumulator, r.accumulator), SamplePair::load(l.newest, r.newest),
            SamplePair::load(l.middle, r.middle), SamplePair::load(l.oldest, r.oldest)};
  }
  void store(HistoryField which, const BasicSmoothingHistory<SamplePair>& h) const {
    SmoothingHistory& l = left.*which;
    SmoothingHistory& r = right.*which;
    h.accumulator.store(l.accumulator, r.accumulator);
    h.newest.store(l.newest, r.newest);
    h.middle.store(l.middle, r.middle);
    h.oldest.store(l.oldest, r.oldest);
  }
  SamplePair load(HeldField which) const { return SamplePair::load(left.*which, right.*which); }
  void store(HeldField which, SamplePair value) const { value.store(left.*which, right.*which); }
};

// Everything of the chain's memory that is per channel but the noise word, in lanes, and back.
// Always inlined: an out-of-line copy would be one the linker merges between the vector paths'
// translation units (see tests/core/check_avx_confinement.sh).
template <class Lane>
[[gnu::always_inline]] inline ChunkMemory<Lane> loadChunkMemory(const RecordLanes<Lane>& r) {
  return {r.load(&ChannelState::bright1),      r.load(&ChannelState::bassis1),
          r.load(&ChannelState::bright2),      r.load(&ChannelState::bassis2),
          r.load(&ChannelState::heldPrevious), r.load(&ChannelState::heldCurrent)};
}

template <class Lane>
[[gnu::always_inline]] inline void storeChunkMemory(const RecordLanes<Lane>& r,
                                                    const ChunkMemory<Lane>& m) {
  r.store(&ChannelState::bright1, m.bright1);
  r.store(&ChannelState::bassis1, m.bassis1);
  r.store(&ChannelState::bright2, m.bright2);
  r.store(&ChannelState::bassis2, m.bassis2);
  r.store(&ChannelState::heldPrevious, m.heldPrevious);
  r.store(&ChannelState::heldCurrent, m.heldCurrent);
}

}  // namespace ostrel
