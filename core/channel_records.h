#pragma once
// The channel records read into lanes and written back, field by field: one channel's record as
// doubles, or a left and a right record side by side in pairs. Each field is read and written
// eight bytes at a time, as the records store them.

#include "core/block_chain.h"
#include "core/channel_state.h"
#include "core/sample_pair.h"

namespace ostrel {

using HistoryField = SmoothingHistory ChannelState::*;
using HeldField = double ChannelState::*;

struct OneRecord {
  using Lane = double;
  ChannelState& channel;

  SegmentHistory<double> load(HistoryField which) const {
    const SmoothingHistory& h = channel.*which;
    return {h.accumulator, h.newest, h.middle, h.oldest};
  }
  void store(HistoryField which, const SegmentHistory<double>& h) const {
    channel.*which = {h.accumulator, h.newest, h.middle, h.oldest};
  }
  double load(HeldField which) const { return channel.*which; }
  void store(HeldField which, double value) const { channel.*which = value; }
};

struct TwoRecords {
  using Lane = SamplePair;
  ChannelState& left;
  ChannelState& right;

  SegmentHistory<SamplePair> load(HistoryField which) const {
    const SmoothingHistory& l = left.*which;
    const SmoothingHistory& r = right.*which;
    return {SamplePair::load(l.accumulator, r.accumulator), SamplePair::load(l.newest, r.newest),
            SamplePair::load(l.middle, r.middle), SamplePair::load(l.oldest, r.oldest)};
  }
  void store(HistoryField which, const SegmentHistory<SamplePair>& h) const {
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

// Everything of the chain's state that is per channel but the noise word, in lanes, and back.
template <class Records>
ChainMemory<typename Records::Lane> loadChainMemory(const Records& r) {
  return {r.load(&ChannelState::bright1),      r.load(&ChannelState::bassis1),
          r.load(&ChannelState::bright2),      r.load(&ChannelState::bassis2),
          r.load(&ChannelState::heldPrevious), r.load(&ChannelState::heldCurrent)};
}

template <class Records>
void storeChainMemory(const Records& r, const ChainMemory<typename Records::Lane>& m) {
  r.store(&ChannelState::bright1, m.bright1);
  r.store(&ChannelState::bassis1, m.bassis1);
  r.store(&ChannelState::bright2, m.bright2);
  r.store(&ChannelState::bassis2, m.bassis2);
  r.store(&ChannelState::heldPrevious, m.heldPrevious);
  r.store(&ChannelState::heldCurrent, m.heldCurrent);
}

}  // namespace ostrel
