// The coherence log (see gl_coh_ring.h). Written on whichever thread holds
// the GL context; read after the context was taken back.
#include "gpu/gl_coh_ring.h"

#include "core/diag_sink.h"
#include "gpu/gl_rt.h"

namespace {

// Numbers coherence records by a running 64-bit count and stores each at that count modulo the
// ring size; readers sync with the render thread first through gl_renderer_coh_total.
struct GlCohRing {
    GlCohRecord ring[GL_COH_RING];
    uint64_t seq;
};
GlCohRing s_coh;

} // namespace

void gl_coh_record(int kind, int x1, int y1, int x2, int y2)
{
    GlCohRecord& r = s_coh.ring[s_coh.seq % GL_COH_RING];
    r.frame = (uint32_t)s_frame_count;
    r.kind = (uint8_t)kind;
    r.x1 = (int16_t)x1;
    r.y1 = (int16_t)y1;
    r.x2 = (int16_t)x2;
    r.y2 = (int16_t)y2;
    s_coh.seq++;
}

uint64_t gl_renderer_coh_total(void)
{
    gl_renderer_render_thread_sync("coh_total");
    return s_coh.seq;
}

int gl_renderer_coh_get(uint64_t n, GlCohRecord* out)
{
    // Record n is gone once 65536 newer ones follow it: with seq at 65540, n = 3 is refused and n
    // = 4 is the oldest still kept.
    if (!out || n >= s_coh.seq || s_coh.seq - n > GL_COH_RING) return 0;
    *out = s_coh.ring[n % GL_COH_RING];
    return 1;
}

const char* gl_coh_kind_name(int kind)
{
    static const char* const names[] = {"?",    "flush",  "fill",    "copy_src", "copy", "draw",
                                        "pack", "ensure", "present", "upload",   "peek", "diff"};
    return kind >= 1 && kind <= 11 ? names[kind] : "?";
}
