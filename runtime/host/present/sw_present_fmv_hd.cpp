// HD movie frames on the SDL software path (see sw_present_fmv_hd.h).
#include "host/present/sw_present_fmv_hd.h"

#include <vector>

#include "devices/fmv_hd/fmv_hd.h"
#include "platform/psx_sdl_video.h"

namespace {

// Swaps a 24-bit picture for its HD replacement: the picture and its timeline stamp go to the pack
// lookup, a matching frame is converted into one cached streaming texture, and that texture is
// presented. A failed lookup or upload returns 0, and the caller then presents the original
// picture. One static record carries the texture and the tracking state from call to call.
struct HdTexture {
    PsxSdlTexture* texture = nullptr;
    PsxSdlRenderer* renderer = nullptr;
    int w = 0, h = 0;
    uint64_t serial = 0;
    bool tracking = false;
    std::vector<uint32_t> argb;
};
HdTexture s_hd;

void drop_texture()
{
    if (s_hd.texture) {
        // The presenter is told first, while the handle still names a live texture.
        sw_present_forget_texture(s_hd.texture);
        psx_sdl_destroy_texture(s_hd.texture);
    }
    s_hd.texture = nullptr;
    s_hd.renderer = nullptr;
    s_hd.w = s_hd.h = 0;
    s_hd.serial = 0;
}

// The frame into the texture, again only when its size or serial changed.
bool upload(const FmvHdFrame& f)
{
    // An SDL texture belongs to the renderer that created it, so a new renderer needs a new
    // texture even at the same size.
    if (s_hd.renderer != sdl_renderer || s_hd.w != f.width || s_hd.h != f.height) {
        drop_texture();
        s_hd.texture = psx_sdl_create_streaming_texture(sdl_renderer, f.width, f.height);
        if (!s_hd.texture) return false;
        psx_sdl_set_texture_scale_mode(s_hd.texture, PSX_SCALEMODE_LINEAR);
        s_hd.renderer = sdl_renderer;
        s_hd.w = f.width;
        s_hd.h = f.height;
    } else if (s_hd.serial == f.serial) {
        return true;
    }
    // RGBA bytes to the texture's 0xAARRGGBB words
    const size_t n = (size_t)f.width * (size_t)f.height;
    s_hd.argb.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = f.pixels + 4 * i;
        // Bytes 10 20 30 FF (hex) become the word 0xFF102030.
        s_hd.argb[i] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    const PsxRect all{0, 0, f.width, f.height};
    if (!psx_sdl_update_texture(s_hd.texture, &all, s_hd.argb.data(), f.width * 4)) return false;
    // Recorded only after the update succeeded; after a failure the old serial stays, so the new
    // frame is converted again on the next call.
    s_hd.serial = f.serial;
    return true;
}

} // namespace

int sw_present_fmv_hd(const SwPicture* pic, const HostPresentStamp* st)
{
    if (!pic || !st || !pic->depth24 || !sdl_renderer) return 0;
    const FmvHdTimeline tl{st->cycle,
                           st->frame,
                           st->fmv_epoch,
                           st->stream_generation,
                           (int32_t)st->stream_start_lba,
                           (int32_t)st->delivered_lba,
                           st->decode_count};
    FmvHdFrame f{};
    // Set before the lookup, so a miss also leaves tracking for the forget call to reset.
    s_hd.tracking = true;
    if (!gpu_fmv_hd_lookup(pic->pixels, pic->width, pic->height, 0, &tl, &f) || !f.pixels) return 0;
    if (!upload(f)) return 0;
    return sw_present_texture_fitted(s_hd.texture, f.width, f.height);
}

void sw_present_fmv_hd_forget(void)
{
    // Called for each ordinary picture; only the first call after a lookup does the reset.
    if (!s_hd.tracking) return;
    s_hd.tracking = false;
    gpu_fmv_hd_reset_tracking();
}

void sw_present_fmv_hd_shutdown(void)
{
    drop_texture();
    s_hd.argb.clear();
    s_hd.tracking = false;
    gpu_fmv_hd_shutdown();
}
