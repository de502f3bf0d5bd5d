// Block starts inside a cache line whose line every way in has fetched
// already, so that their own fetch cannot miss and needs no check.
#pragma once
#include <cstdint>
#include <set>

#include "cg_region.h"

// Each such block start of the region. A way in holds the line when it
// comes from the word before (the fall-through) or from a branch or jump
// whose delay slot lies in the line before the start, and nothing between
// that word's fetch and the start can touch the cache: the word is an ALU
// instruction, a load or a multiply/divide access (no store, which may
// write tags with the cache isolated; no call out; no system instruction).
// Starts entered from outside the body's own code (its entry, return
// points, alias entries, switch cases) never hold it. A transfer's full
// path may run guest code (an interrupt taken): the emitter has it fetch
// such a start itself there.
std::set<uint32_t> cg_line_held_starts(const CgRegion& r);
