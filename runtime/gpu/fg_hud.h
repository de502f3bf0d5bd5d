// HUD matching of frame generation: screen-space primitives (no projected
// vertex) of two real frames are paired in drawing order by appearance and
// draw area, and those that moved a little are drawn part of the way.
#pragma once
#include "gpu/fg_prims.h"

#ifdef __cplusplus
extern "C" {
#endif

// Moves list B's matched screen-space primitives in out_x, out_y (3 floats
// per primitive of list B, filled by the caller) to B + t * (A - B).
// Nothing happens for a missing list or t outside (0, 1).
void fg_hud_lerp(const FgPrimList* list_b, const FgPrimList* list_a, double t, float* out_x, float* out_y,
                 float max_move);
// One flag per primitive of list B: 1 for a small (at most 48 px square)
// screen-space primitive that was matched and moves.
void fg_hud_match(const FgPrimList* list_b, const FgPrimList* list_a, float max_move, uint8_t* flags);

#ifdef __cplusplus
}
#endif
