/*
 * Passes the vector path to the constructor explicitly.
 */
#include "baseline_shell.h"

#include "core/vector_path.h"
#include "vst/ostrel.h"

namespace probe {

// The heap object outlives this call; only its AEffect is returned.
vst2::AEffect* makeBaselineShell(vst2::audioMasterCallback audioMaster) {
  return (new ostrel::Ostrel(audioMaster, ostrel::VectorPath::kBaseline))->getAeffect();
}

}  // namespace probe
