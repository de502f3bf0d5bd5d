// The direct calls' armed word (core/chain_armed.h): set from the start,
// so the first direct call looks at every input it stands for.
#include "core/chain_armed.h"

extern "C" {

uint32_t g_psx_chain_armed = 1;

} // extern "C"
