// The coprocessor's own precision memories (geometry-correction cache,
// foreground-source table, speculative scopes and the geometry generation),
// as the commands consult them. They are not built yet: every question
// answers "none", the generation stays at its start value and notes are
// dropped.
#pragma once
#include <stdint.h>

#include "devices/gte_state.h"

namespace Kelvanite::GTE {

// Geometry-correction cache enabled and allocated.
bool precision_cache_on();
bool precision_speculative_open();
uint32_t precision_generation();
// A projected 16.16 position for screen cell (sx, sy), both in -1023..1022.
void precision_cache_note(int32_t sx, int32_t sy, int64_t x, int64_t y);
bool precision_fg_source_on();
// A projected point with the guest return address (29 bits) that made it.
void precision_fg_source_note(const GTEState& s, uint32_t sxy, uint32_t ra, const int16_t* vertex);

}  // namespace Kelvanite::GTE

extern "C" void gte_precision_timeline_invalidate(void);
