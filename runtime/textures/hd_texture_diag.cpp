// Diagnostics: the texts handed out are kept in the session's note list,
// which only grows when the text changes, so a pointer read once stays
// readable until the session ends.
#include "textures/hd_texture_diag.h"

#include <string.h>

#include <string>

#include "textures/duck_texture_pack.h"
#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_tracking.h"
#include "textures/hd_texture_session_state.h"

// Reports on the current session by pull: the record is defaulted first, then filled from the
// session's counters and switches, from duck_texture_pack_get_info, and last with the combined
// note text. The two note functions feed counters that a later report reads. With no session in
// g_hd_session the report keeps its defaults and the notes are dropped.
extern "C" void gpu_hd_textures_get_diag(GpuHdTextureDiag* out)
{
    if (!out)
        return;
    memset(out, 0, sizeof *out);
    out->root = "";
    out->diagnostic = "";
    HdTextureSession* s = g_hd_session.session.get();
    if (!s)
        return;
    const HdTextureCounters& c = s->counters;
    out->draw_queries = c.draw_queries;
    out->matched_draws = c.matched_draws;
    out->ready_draws = c.ready_draws;
    out->applied_draws = c.applied_draws;
    out->composition_hits = c.composition_hits;
    out->composition_builds = c.composition_builds;
    out->composition_pixels = c.composition_pixels;
    out->gl_uploads = c.gl_uploads;
    out->gl_evictions = c.gl_evictions;
    out->root = s->path.c_str();
    out->replacements = s->replacements;
    out->active = s->replacements || s->dump;
    out->dump = s->dump && !s->dump_failed;
    out->format = s->beetle ? 1 : 2;

    DuckTexturePackInfo info;
    duck_texture_pack_get_info(s->duck, &info);
    out->dumped_textures = info.dumps_queued;
    out->pending_dump_sources = info.dirty_sources;
    out->decoded_images = info.images_decoded;
    out->decode_evictions = info.images_evicted;
    out->decoded_bytes = info.decoded_bytes;
    // Counted for the reader that answers draws: with s->beetle loaded, lookup never asks the
    // hash-named pack.
    out->replacement_count = s->beetle ? hd_session_crc_usable(s->beetle) : info.replacements;

    std::string text = info.notes ? info.notes : "";
    if (!s->last_error.empty())
        text = text.empty() ? s->last_error : text + "; " + s->last_error;
    // Only the last note is compared, so polling an unchanged text adds nothing, while A, B, A
    // takes three entries.
    if (s->notes.empty() || s->notes.back() != text)
        s->notes.push_back(text);
    out->diagnostic = s->notes.back().c_str();
}

extern "C" void gpu_hd_textures_note_applied(void)
{
    if (HdTextureSession* s = g_hd_session.session.get())
        s->counters.applied_draws++;
}

extern "C" void gpu_hd_textures_note_gl_cache(int evicted)
{
    // A nonzero evicted counts as one eviction whatever its value; hook_release repeats the call
    // for several.
    if (HdTextureSession* s = g_hd_session.session.get())
        (evicted ? s->counters.gl_evictions : s->counters.gl_uploads)++;
}

extern "C" unsigned gpu_hd_textures_debug_uploads_at(int x, int y, char* out, size_t out_size)
{
    // Terminated before the session test, so the buffer holds an empty string when there is no
    // session.
    if (out && out_size > 0)
        out[0] = '\0';
    const HdTextureSession* s = g_hd_session.session.get();
    if (!s)
        return 0;
    return (unsigned)hd_texture_pack_debug_uploads_at(s->beetle, (uint32_t)x, (uint32_t)y, out, out_size);
}
