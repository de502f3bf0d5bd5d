// Textured-batch policy: how semi-transparent textured primitives group
// into batches. One 64-bit answer: low 32 bits the blend key, high 32 bits
// 1 when the primitive must be drawn alone. Two policies behind one
// selector; the selector uses "LLE".
#pragma once
#include <stdint.h>

// mode: -1 opaque, 0..3 the console's blend modes.
uint64_t gl_batch_classify(int mode, int check_mask, int bank_batchable);
uint64_t gl_batch_policy_lle(int mode, int check_mask, int bank_batchable);
uint64_t gl_batch_policy_hle(int mode, int check_mask, int bank_batchable);
const char* gl_batch_policy_name(void);

inline int32_t gl_batch_key(uint64_t r) { return (int32_t)(uint32_t)r; }
inline int gl_batch_alone(uint64_t r) { return (int)(r >> 32); }
