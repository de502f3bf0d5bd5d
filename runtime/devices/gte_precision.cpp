// Neutral answers of the coprocessor's precision memories (see
// gte_precision.h): no cache, no scopes, no foreground sources.
#include "devices/gte_precision.h"

namespace Kelvanite::GTE {

bool precision_cache_on() { return false; }
bool precision_speculative_open() { return false; }
uint32_t precision_generation() { return 1; }
void precision_cache_note(int32_t, int32_t, int64_t, int64_t) {}
bool precision_fg_source_on() { return false; }
void precision_fg_source_note(const GTEState&, uint32_t, uint32_t, const int16_t*) {}

}  // namespace Kelvanite::GTE

extern "C" void gte_precision_timeline_invalidate(void) {}
