/*
 * Fallback handling for calls that derived classes pass on: it answers the version and can-do
 * selectors and refuses the rest with badComponentSelector.
 */
#include "ComponentBase.h"

#include <bit>

// The slot's low 32 bits are the float's bit pattern, not a number to convert: 0x3F800000 gives
// 1.0f.
Float32 ComponentArguments::Float(std::size_t i) const {
  return std::bit_cast<Float32>(static_cast<UInt32>(mParams.params[i]));
}

AudioComponentDescription ComponentBase::GetComponentDescription() const {
  return mComponentInstance != nullptr ? mComponentInstance->description
                                       : AudioComponentDescription{};
}

bool ComponentBase::CanDo(SInt16 selector) const {
  switch (selector) {
    case kComponentOpenSelect:
    case kComponentCloseSelect:
    case kComponentCanDoSelect:
    case kComponentVersionSelect:
      return true;
    default:
      return false;
  }
}

OSStatus ComponentBase::ComponentEntryDispatch(const ComponentParameters& params) {
  const ComponentArguments args(params);
  switch (params.what) {
    case kComponentVersionSelect:
      return Version();
    case kComponentCanDoSelect:
      if (!args.Has(1)) return paramErr;
      // The answer travels in the status itself, so 1 here means yes, not an error.
      return CanDo(static_cast<SInt16>(args.Integer(0))) ? 1 : 0;
    default:
      return badComponentSelector;
  }
}
