// Textured-batch policy (see gl_batch_policy.h). Key 4 is the one shared
// class of modes 0, 1 and 3, drawn through dual-source blend factors;
// subtractive blending and mask-checked draws keep their own mode.
#include "gpu/gl_batch_policy.h"

namespace {

uint64_t result(int32_t key, int alone) { return (uint64_t)(uint32_t)key | ((uint64_t)(alone ? 1 : 0) << 32); }

} // namespace

uint64_t gl_batch_policy_lle(int mode, int check_mask, int bank_batchable)
{
    const int32_t key = mode < 0 ? -1 : (check_mask || mode == 2) ? mode : 4;
    return result(key, mode >= 0 && !bank_batchable);
}

uint64_t gl_batch_policy_hle(int mode, int check_mask, int bank_batchable)
{
    if (check_mask || mode == 2) return gl_batch_policy_lle(mode, check_mask, bank_batchable);
    return result(4, 0);
}

uint64_t gl_batch_classify(int mode, int check_mask, int bank_batchable)
{
    return gl_batch_policy_lle(mode, check_mask, bank_batchable);
}

const char* gl_batch_policy_name(void) { return "LLE"; }
