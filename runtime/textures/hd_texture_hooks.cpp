// The GPU layer's texture hooks: VRAM writes, uploads and copies are clipped
// and forwarded to both readers, and anything that cannot be followed
// exactly forgets all tracking; uploads the CRC-named pack replaces are
// remembered so that a VRAM restore can track them again. Draw observation offers textured draws to
// the dumper. The row is installed only while a session exists.
#include <stdlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "textures/hd_texture_gl.h"
#include "gpu/gpu_core.h"
#include "gpu/gr_neighbours.h"
#include "textures/duck_texture_pack.h"
#include "textures/duck_texture_tracking.h"
#include "textures/duck_texture_worker.h"
#include "textures/hd_texture_compose.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_draw.h"
#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_tracking.h"
#include "textures/hd_texture_session.h"
#include "textures/hd_texture_session_state.h"

namespace {

// Keeps the readers' picture of VRAM in step with the GPU and adapts draw lookup to the renderer's
// hook table. A target rectangle is invalidated before its words change, and an upload is tracked
// only once VRAM holds them. Copies come as a begin and end pair joined by copy_open. Whatever
// cannot be followed goes to hd_session_reset_tracking. The state is held in g_hd_session and its
// session, and without a session the tracking calls have no readers to inform.
HdTextureSession* current()
{
    return g_hd_session.session.get();
}

constexpr size_t kRestageRecords = 256;

void crc_invalidate(HdTextureSession& s, int x, int y, int w, int h)
{
    if (s.beetle)
        hd_texture_pack_invalidate(s.beetle, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h);
}

// Row i, column j of the rectangle, wrapping at the VRAM edges.
bool read_rect(int x, int y, int w, int h, std::vector<uint16_t>& out)
{
    // Lack of memory becomes a false answer: track_upload then resets all tracking, and restage
    // stops.
    try {
        out.resize((size_t)w * (size_t)h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint16_t* vram = g_hd_session.native_vram;
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++)
            out[(size_t)i * w + j] = vram[(size_t)((y + i) & 511) * 1024 + ((x + j) & 1023)];
    return true;
}

// Remembers an upload the CRC-named pack replaces, for a VRAM restore:
// equal records once, at most 256 and one VRAM of words, the newest kept.
void remember_upload(HdTextureSession& s, int x, int y, int w, int h)
{
    const HdRestageRecord r{(uint16_t)x, (uint16_t)y, (uint16_t)w, (uint16_t)h};
    std::vector<HdRestageRecord>& list = s.restage;
    // A repeated rectangle keeps its old place in the list, so uploading it again does not protect
    // it from being dropped.
    const bool known = std::any_of(list.begin(), list.end(), [&](const HdRestageRecord& o) {
        return o.x == r.x && o.y == r.y && o.width == r.width && o.height == r.height;
    });
    if (!known)
        list.push_back(r);
    uint64_t words = 0;
    for (const HdRestageRecord& o : list)
        words += (uint64_t)o.width * o.height;
    size_t drop = 0;
    // Counts records to drop from the oldest end until both limits hold, taking their words off
    // the total, but leaves at least one. With 257 small records exactly one goes.
    while (list.size() - drop > 1 && (list.size() - drop > kRestageRecords || words > kHdVramWords)) {
        words -= (uint64_t)list[drop].width * list[drop].height;
        drop++;
    }
    list.erase(list.begin(), list.begin() + (ptrdiff_t)drop);
}

void invalidate_rect(int x, int y, int w, int h)
{
    HdTextureSession* s = current();
    if (!s || w <= 0 || h <= 0)
        return;
    // A rectangle larger than VRAM would overlap itself once wrapped. Smaller ones get only their
    // origin masked, so x -1 becomes 1023 and the rectangle may still run over the edge.
    if (w > 1024 || h > 512) {
        hd_session_reset_tracking(*s);
        return;
    }
    crc_invalidate(*s, x & 1023, y & 511, w, h);
    duck_texture_pack_invalidate(s->duck, x & 1023, y & 511, w, h);
}

} // namespace

// A negative answer sets dump_failed, which silences further dumping instead of failing again on
// each draw. The flag is cleared when gpu_hd_textures_set_dump_enabled really changes the switch.
void hd_session_dump_query(HdTextureSession& s, const HdTextureDrawQuery& q, int semi)
{
    if (!s.dump || s.dump_failed || g_hd_session.dumps_suppressed)
        return;
    char message[256] = "";
    if (duck_texture_pack_dump_draw(s.duck, &q, semi, message, sizeof message) < 0) {
        s.dump_failed = true;
        s.last_error = message;
    }
}

namespace {

int hook_active(void)
{
    return gpu_hd_textures_active();
}

int hook_dump_enabled(void)
{
    return gpu_hd_textures_dump_enabled();
}

// The GL renderer's image: key and generation as its two key words, the
// texel rectangle the image stretches over, the kind as the shader's mode.
int hook_acquire(const GpuHdDrawQuery* d, GpuHdImage* out)
{
    if (!out)
        return 0;
    *out = GpuHdImage{};
    if (!d)
        return 0;
    // Allocated on the heap because it must outlive this call: owner carries it, and the hold
    // inside it, to hook_release.
    GpuHdTextureImage* image = new (std::nothrow) GpuHdTextureImage{};
    if (!image)
        return 0;
    const int32_t box[4] = {d->u_min, d->v_min, d->u_max, d->v_max};
    if (!gpu_hd_textures_acquire_gl_draw((uint16_t)d->texpage, (uint16_t)d->clut_x, (uint16_t)d->clut_y, box,
                                         d->texture_window, d->semi, image)) {
        // A refused lookup has already dropped its hold, so deleting the record is enough.
        delete image;
        return 0;
    }
    out->pixels = image->pixels;
    out->width = image->width;
    out->height = image->height;
    out->stride = image->stride;
    out->key_a = image->key;
    out->key_b = image->generation;
    out->src_x = (float)image->origin_u;
    out->src_y = (float)image->origin_v;
    out->src_w = (float)image->extent_u;
    out->src_h = (float)image->extent_v;
    out->mode = image->kind;
    out->owner = image;
    return 1;
}

// Collects what the renderer wrote into the record: drawn and uploaded add one each, evicted adds
// its count. A record without an owner passes through too, and clearing at the end keeps a second
// call from counting or deleting again.
void hook_release(GpuHdImage* out)
{
    if (!out)
        return;
    if (out->drawn)
        gpu_hd_textures_note_applied();
    if (out->uploaded)
        gpu_hd_textures_note_gl_cache(0);
    for (int i = 0; i < out->evicted; i++)
        gpu_hd_textures_note_gl_cache(1);
    GpuHdTextureImage* image = static_cast<GpuHdTextureImage*>(out->owner);
    gpu_hd_textures_release_image(image);
    delete image;
    *out = GpuHdImage{};
}

// Filled by position, so the order must follow the fields of GrTextureHooks. The invalidate,
// begin_upload and track_upload functions share one signature, and swapping them would still
// compile.
const GrTextureHooks kRow = {
    hook_active,
    hook_dump_enabled,
    gpu_hd_textures_set_vram,
    gpu_hd_textures_invalidate,
    gpu_hd_textures_begin_upload,
    gpu_hd_textures_track_upload,
    gpu_hd_textures_begin_copy,
    gpu_hd_textures_end_copy,
    [](int texpage, int clut_x, int clut_y, const GpuHdTexelBounds* b, uint32_t window, int semi) {
        if (!b)
            return;
        const int32_t box[4] = {b->u_min, b->v_min, b->u_max, b->v_max};
        gpu_hd_textures_observe_draw((uint32_t)texpage, clut_x, clut_y, box, (int32_t)window, semi);
    },
    hook_acquire,
    hook_release,
    gpu_hd_textures_restage,
};

} // namespace

// The body runs before the members are destroyed, so the row is gone before the session is.
HdTextureSessionGlobals::~HdTextureSessionGlobals()
{
    if (session)
        gr_set_texture_hooks(nullptr);
}

// Passing null to gr_set_texture_hooks removes the row. A VRAM pointer bound earlier is kept, not
// replaced by the GPU's.
void hd_session_install_hooks(bool installed)
{
    // The GPU binds its VRAM at start-up, before any session installs this
    // row: a first session takes the GPU's VRAM itself.
    if (installed && !g_hd_session.native_vram)
        g_hd_session.native_vram = gpu_get_vram();
    gr_set_texture_hooks(installed ? &kRow : nullptr);
}

// After this, earlier uploads match no draw until they are tracked again. Clearing copy_open makes
// the end of a copy that was under way do nothing.
void hd_session_reset_tracking(HdTextureSession& s)
{
    hd_gl_cache_clear();
    hd_session_drop_compositions(s);
    s.copy_open = false;
    hd_texture_pack_reset_tracking(s.beetle);
    duck_texture_pack_reset_tracking(s.duck);
}

// Refuses a missing VRAM or box, depth 3, and boxes that are reversed or leave 0 to 255. All tests
// come before the first write, so a refusal leaves q as it was.
bool hd_session_build_query(uint32_t texpage, int clut_x, int clut_y, const int32_t box[4], uint32_t window,
                            HdTextureDrawQuery& q)
{
    const int depth = (texpage >> 7) & 3;
    if (!g_hd_session.native_vram || !box || depth == 3)
        return false;
    const int32_t left = box[0], top = box[1], right = box[2], bottom = box[3];
    if (left < 0 || top < 0 || right > 255 || bottom > 255 || right < left || bottom < top)
        return false;
    // Four 5-bit fields from bit 0 up: mask x, mask y, offset x, offset y, in steps of 8 texels.
    const uint32_t mask_x = window & 31, mask_y = (window >> 5) & 31;
    const uint32_t off_x = (window >> 10) & 31, off_y = (window >> 15) & 31;
    // The window is not monotonic: every texel of the box is visited.
    auto range = [](int32_t lo, int32_t hi, uint32_t mask, uint32_t off, uint8_t& mn, uint8_t& mx) {
        uint32_t a = 255, b = 0;
        for (int32_t t = lo; t <= hi; t++) {
            // Masked bits are replaced by the offset's. With mask 1 and offset 0, texel 7 stays 7
            // but 8 becomes 0, so a box from 4 to 9 reads 0 to 7, which its two ends alone (4 and
            // 1) would not show.
            const uint32_t w = ((uint32_t)t & ~(mask * 8)) | ((off & mask) * 8);
            a = std::min(a, w & 255);
            b = std::max(b, w & 255);
        }
        mn = (uint8_t)a;
        mx = (uint8_t)b;
    };
    range(left, right, mask_x, off_x, q.u_min, q.u_max);
    range(top, bottom, mask_y, off_y, q.v_min, q.v_max);
    // For example, texpage 0x1A selects column 10, x 640, and bit 4 puts the page at y 256.
    q.page_x = (uint16_t)((texpage & 15) * 64);
    q.page_y = (texpage & 16) ? 256 : 0;
    q.depth = (uint8_t)depth;
    q.clut_x = (uint16_t)clut_x;
    q.clut_y = (uint16_t)clut_y;
    q.vram = g_hd_session.native_vram;
    q.vram_words = kHdVramWords;
    return true;
}

// Treats the buffer as new contents, so everything tracked from the previous one is forgotten.
extern "C" void gpu_hd_textures_set_vram(uint16_t* vram)
{
    g_hd_session.native_vram = vram;
    if (HdTextureSession* s = current())
        hd_session_reset_tracking(*s);
}

// Changes the pointer alone; unlike gpu_hd_textures_set_vram it keeps the tracking, as if the
// words were the same.
extern "C" void gpu_hd_textures_bind_vram(uint16_t* vram)
{
    g_hd_session.native_vram = vram;
}

extern "C" void gpu_hd_textures_reset_tracking(void)
{
    if (HdTextureSession* s = current())
        hd_session_reset_tracking(*s);
}

extern "C" void gpu_hd_textures_invalidate(int x, int y, int w, int h)
{
    invalidate_rect(x, y, w, h);
}

extern "C" void gpu_hd_textures_begin_upload(int x, int y, int w, int h)
{
    invalidate_rect(x, y, w, h);
}

extern "C" void gpu_hd_textures_track_upload(int x, int y, int w, int h)
{
    HdTextureSession* s = current();
    if (!s || !g_hd_session.native_vram || w < 1 || w > 1024 || h < 1 || h > 512)
        return;
    // An upload of the whole VRAM is not recorded as a texture; it only clears what was known.
    if (w == 1024 && h == 512) {
        hd_session_reset_tracking(*s);
        return;
    }
    // The CRC-named reader hashes a copy of the rectangle; the hash-named
    // one reads VRAM itself.
    std::vector<uint16_t> words;
    if (!read_rect(x, y, w, h, words)) {
        hd_session_reset_tracking(*s);
        return;
    }
    // read_rect wraps by itself, but the readers and the restage record are given an origin inside
    // VRAM.
    x &= 1023;
    y &= 511;
    uint32_t crc = 0;
    if (s->beetle)
        hd_texture_pack_track_upload(s->beetle, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h, words.data(),
                                     words.size(), &crc);
    duck_texture_pack_track_upload(s->duck, x, y, w, h, g_hd_session.native_vram, kHdVramWords);
    // Only the rectangle is remembered, not the hash, because a restore has to judge the words it
    // finds there.
    if (s->beetle && hd_texture_pack_has_texture(s->beetle, crc))
        remember_upload(*s, x, y, w, h);
}

// Tracks the remembered rectangles again after a reset, hashing what VRAM holds now. A rectangle
// whose words no longer name a replacement is skipped but stays listed for a later restore. The
// hash-named reader gets only the reset.
extern "C" void gpu_hd_textures_restage(void)
{
    HdTextureSession* s = current();
    if (!s)
        return;
    hd_session_reset_tracking(*s);
    if (!s->beetle || !g_hd_session.native_vram)
        return;
    std::vector<uint16_t> words;
    for (const HdRestageRecord& r : s->restage) {
        if (!read_rect(r.x, r.y, r.width, r.height, words))
            return;
        const uint32_t crc = hd_texture_crc32_words_le(words.data(), words.size());
        if (hd_texture_pack_has_texture(s->beetle, crc))
            hd_texture_pack_track_upload(s->beetle, r.x, r.y, r.width, r.height, words.data(), words.size(), nullptr);
    }
}

// Must run before the words move. The CRC-named reader simply loses the destination; the
// hash-named one may follow the copy, and a positive answer leaves it open for
// gpu_hd_textures_end_copy.
extern "C" void gpu_hd_textures_begin_copy(int sx, int sy, int dx, int dy, int w, int h)
{
    HdTextureSession* s = current();
    if (!s || !g_hd_session.native_vram)
        return;
    s->copy_open = false;
    if (w < 1 || w > 1024 || h < 1 || h > 512) {
        hd_session_reset_tracking(*s);
        return;
    }
    dx &= 1023;
    dy &= 511;
    crc_invalidate(*s, dx, dy, w, h);
    const int r = duck_texture_pack_begin_copy(s->duck, sx & 1023, sy & 511, dx, dy, w, h, g_hd_session.native_vram,
                                               kHdVramWords);
    s->copy_open = r > 0;
    // A copy the reader did not take is handled like a plain write to the destination.
    if (r < 1)
        duck_texture_pack_invalidate(s->duck, dx, dy, w, h);
}

extern "C" void gpu_hd_textures_end_copy(void)
{
    HdTextureSession* s = current();
    if (!s || !s->copy_open)
        return;
    s->copy_open = false;
    // The words have moved by now; unless the reader confirms the copy with 1, all tracking is
    // dropped.
    if (duck_texture_pack_end_copy(s->duck, g_hd_session.native_vram, kHdVramWords) != 1)
        hd_session_reset_tracking(*s);
}

// Serves dumping only and looks for no replacement. A draw that also goes through lookup is
// counted and offered twice.
extern "C" void gpu_hd_textures_observe_draw(uint32_t texpage, int32_t clut_x, int32_t clut_y, const int32_t box[4],
                                             int32_t window, int32_t semi)
{
    HdTextureSession* s = current();
    if (!s || !s->dump || s->dump_failed)
        return;
    HdTextureDrawQuery q;
    if (!hd_session_build_query(texpage, clut_x, clut_y, box, (uint32_t)window, q))
        return;
    s->counters.draw_queries++;
    hd_session_dump_query(*s, q, semi);
}

extern "C" void gpu_hd_textures_set_dump_enabled(int enable)
{
    HdTextureSession* s = current();
    const bool on = enable != 0;
    if (!s || s->dump == on)
        return;
    if (on) {
        // Without replacements, dumping starts from empty tracking; with them, the tracking is
        // kept so that current matches survive.
        if (!s->replacements)
            hd_session_reset_tracking(*s);
    } else {
        char message[256] = "";
        // Queued dumps are written out before the switch goes off. On failure dump stays on with
        // dump_failed set, so no draw is dumped and another call to switch off tries the flush
        // again.
        if (duck_texture_pack_flush_dumps(s->duck, message, sizeof message) < 0) {
            s->last_error = message;
            s->dump_failed = true;
            return;
        }
    }
    s->dump = on;
    s->dump_failed = false;
}

// Held outside the session, so it can be set before one exists. It pauses hd_session_dump_query
// without touching dump or dump_failed.
extern "C" void gpu_hd_textures_suppress_dumps(int flag)
{
    g_hd_session.dumps_suppressed = flag != 0;
}
