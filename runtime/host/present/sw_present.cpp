// The SDL software presentation path: renderer, texture and staging
// buffer, composition of the display into the buffer, the letterboxed
// draw, the hold record, the blank present and the session reset.
#include "host/present/sw_present.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_render.h"
#include "host/audio/audio_output.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_events.h"
#include "host/frame/host_frame_neighbours.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/video/host_window.h"
#include "host/drive/load_accel_steps.h"
#include "host/present/present_shot.h"
#include "host/frame/vblank_frame.h"
#include "host/video/video_state.h"
#include "platform/psx_clock.h"

extern "C" {
// Turns the emulated display into a picture in one CPU staging buffer, uploads it to a streaming
// texture and presents it through an SDL renderer. sw_compose_picture fills sdl_pixel_buf;
// sw_present_picture then uploads that picture and hands it to present_texture, which draws it and
// records it for sw_present_redraw_hold. The next compose writes over the same buffer, so a
// picture has to be presented before then. Renderer, texture and buffer are made on first need by
// ensure_sw_sdl_present, grow with larger pictures and are released together by
// sw_present_shutdown.
PsxSdlRenderer* sdl_renderer;
PsxSdlTexture* sdl_texture;
int32_t sdl_texture_width;
int32_t sdl_texture_height;
uint32_t* sdl_pixel_buf;
uint64_t sdl_pixel_buf_capacity;
// Width of the logical canvas, whose height is 480 times the presentation scale. It is worked out
// when the renderer is created, not per frame.
int32_t g_logical_w = 640;
// Latch for a dark display: once set, sw_present_blank presents nothing more until it is cleared
// or s_force_present_after_load overrides it for one frame.
int32_t s_disabled_frame_presented;
int32_t s_force_present_after_load;
// present_session_reset does not clear this, and a fast present does not either, so the slow
// presents it counts need not be consecutive.
int32_t g_present_slow_count;
}

namespace {

const HostFrameNeighbours* nb() { return host_frame_neighbours(); }

PsxFRect s_sw_hold_dst;
PsxFRect s_sw_hold_src;
// While false, a pause redraw shows black with the messages and leaves the held texture pointer
// alone.
bool s_sw_hold_valid;
PsxSdlTexture* s_sw_hold_texture; // what the held frame was drawn from
std::vector<uint32_t> black_pad;
// The filter sw_present_picture last applied: 1 nearest, 0 linear, -1 unknown, which makes the
// next picture set it again.
int s_sw_scale_nearest = -1;

constexpr uint64_t kFramePixels = 640u * 576u;

// Canvas width for a height of 480 * s. A missing aspect counts as 4:3, so s = 1 gives 640, while
// 16:9 gives 16 * 480 / 9 = 853 after integer division.
int aspect_width(int s)
{
    const int num = g_video.aspect_num > 0 ? g_video.aspect_num : 4;
    const int den = g_video.aspect_den > 0 ? g_video.aspect_den : 3;
    const int w = s * num * 480 / den;
    return w < 1 ? 640 : w;
}

PsxSdlTexture* create_texture(int w, int h)
{
    PsxSdlTexture* t = psx_sdl_create_streaming_texture(sdl_renderer, w, h);
    if (!t) return nullptr;
    psx_sdl_set_texture_scale_mode(t, g_video.aa ? PSX_SCALEMODE_LINEAR : PSX_SCALEMODE_NEAREST);
    return t;
}

void present_with_clock()
{
    const uint64_t t0 = psx_perf_counter();
    software_present_with_telemetry(sdl_renderer);
    const uint64_t dt = psx_perf_counter() - t0;
    const uint64_t freq = psx_perf_frequency();
    // A zero frequency would divide by zero, so it is tested first. The flag is set only if the
    // vsync call succeeds; after a failure the count stays at 3 or more and the next slow present
    // tries again.
    if (freq && dt * 1000u / freq > 250u && !g_present_vsync_disabled) {
        // a renderer this slow is blocking in its vsync: give it up for good
        if (++g_present_slow_count >= 3 && psx_sdl_set_render_vsync(sdl_renderer, 0)) g_present_vsync_disabled = 1;
    }
}

// Draws the texture's src into dst over black with the overlays, keeps it
// for a pause's redraw and presents.
void present_texture(PsxSdlTexture* texture, const PsxFRect& src, const PsxFRect& dst)
{
    psx_sdl_set_render_draw_color(sdl_renderer, 0, 0, 0, 255);
    psx_sdl_render_clear(sdl_renderer);
    psx_sdl_render_texture(sdl_renderer, texture, &src, &dst);
    nb()->osd_draw_sdl(sdl_renderer);
    // Recorded before the present, so a pause that follows redraws this picture. The texture is
    // held by pointer, not copied: its owner must call sw_present_forget_texture before destroying
    // it.
    s_sw_hold_src = src;
    s_sw_hold_dst = dst;
    s_sw_hold_texture = texture;
    s_sw_hold_valid = true;
    latency_ring_mark(2);
    present_with_clock();
    latency_ring_mark(3);
}

// Keeps only the local player's part of each row (netplay split screen).
void crop_local_view(SwPicture& pic)
{
    int port = 0, vertical = 0;
    if (!nb()->netplay_local_viewport(&port, &vertical)) return;
    if (vertical) {
        const int half = pic.width / 2;
        // With an odd width the middle column is dropped: 641 gives halves of 320, and the second
        // port starts at column 321.
        const int x0 = port ? pic.width - half : 0;
        // Rows are packed to the new width in the same buffer. Top to bottom is the order that
        // works, since each target lies at or before its source and no unread row is overwritten.
        for (int y = 0; y < pic.height; ++y)
            memmove(pic.pixels + (size_t)y * half, pic.pixels + (size_t)y * pic.width + x0, (size_t)half * 4);
        pic.width = half;
    } else {
        const int half = pic.height / 2;
        const int y0 = port ? pic.height - half : 0;
        memmove(pic.pixels, pic.pixels + (size_t)y0 * pic.width, (size_t)half * pic.width * 4);
        pic.height = half;
    }
}

} // namespace

extern "C" {

int sw_present_scale(void)
{
    if (nb()->netplay_presentation_locked()) return 1;
    return g_video.scale > 0 ? g_video.scale : 1;
}

int ensure_sdl_pixel_buf_capacity(uint64_t pixels)
{
    // A request that already fits leaves the buffer where it is. Otherwise realloc may move it, so
    // callers must read sdl_pixel_buf again after this call.
    if (pixels <= sdl_pixel_buf_capacity && sdl_pixel_buf) return 1;
    // The limit keeps pixels * 4 from wrapping. The result goes into a local first, so on failure
    // the old buffer and its capacity remain valid.
    void* p = pixels <= SIZE_MAX / 4 ? realloc(sdl_pixel_buf, (size_t)pixels * 4u) : nullptr;
    if (!p) {
        fprintf(stderr, "kelvanite: failed to allocate %zu present pixels\n", (size_t)pixels);
        return 0;
    }
    sdl_pixel_buf = static_cast<uint32_t*>(p);
    sdl_pixel_buf_capacity = pixels;
    return 1;
}

int ensure_sdl_present_texture(int w, int h)
{
    if (sdl_texture && sdl_texture_width >= w && sdl_texture_height >= h) return 0;
    // Each side keeps its larger value, so pictures that alternate in shape do not recreate the
    // texture every time. A 1280x1152 texture asked for 1706x960 becomes 1706x1152.
    const int nw = w > sdl_texture_width ? w : sdl_texture_width;
    const int nh = h > sdl_texture_height ? h : sdl_texture_height;
    PsxSdlTexture* t = create_texture(nw, nh);
    if (!t) {
        fprintf(stderr, "kelvanite: SDL_CreateTexture %dx%d failed: %s\n", nw, nh, psx_sdl_get_error());
        return -1;
    }
    // The old texture goes only after the new one exists, which leaves a usable texture when
    // creation fails.
    psx_sdl_destroy_texture(sdl_texture);
    sdl_texture = t;
    sdl_texture_width = nw;
    sdl_texture_height = nh;
    return 0;
}

// Each part is tested separately, so a call after a partial failure keeps what was already made
// and creates the rest.
int ensure_sw_sdl_present(void)
{
    PsxSdlWindow* window = host_window();
    if (!window) return -1;
    const int s = sw_present_scale();
    if (!sdl_renderer) {
        sdl_renderer = psx_sdl_create_renderer(window, "opengl");
        const bool first = sdl_renderer != nullptr;
        if (!sdl_renderer) sdl_renderer = psx_sdl_create_renderer(window, "opengl");
        if (!sdl_renderer) {
            fprintf(stderr, "kelvanite: netplay SW present: SDL_CreateRenderer failed: %s\n", psx_sdl_get_error());
            return -1;
        }
        if (first && present_effective_swap_interval() != 0) psx_sdl_set_render_vsync(sdl_renderer, 1);
        g_logical_w = aspect_width(s);
        psx_sdl_set_render_logical_presentation(sdl_renderer, g_logical_w, s * 480, PSX_LOGICAL_PRESENTATION_LETTERBOX);
    }
    if (!sdl_texture) {
        PsxSdlTexture* t = create_texture(s * 640, s * 576);
        if (!t) {
            fprintf(stderr, "kelvanite: netplay SW present: SDL_CreateTexture failed: %s\n", psx_sdl_get_error());
            return -1;
        }
        sdl_texture = t;
        sdl_texture_width = s * 640;
        sdl_texture_height = s * 576;
    }
    if (!sdl_pixel_buf) {
        // Scale is clamped to 1..4 for this first allocation: scale 2 reserves 4 * 640 * 576 =
        // 1474560 pixels. A larger picture grows the buffer during composition.
        const int m = g_video.scale < 4 ? (g_video.scale > 1 ? g_video.scale : 1) : 4;
        const uint64_t n = nb()->netplay_presentation_locked() ? 1 : (uint64_t)m * m;
        if (!ensure_sdl_pixel_buf_capacity(n * kFramePixels)) {
            fprintf(stderr, "kelvanite: netplay SW present: staging alloc failed\n");
            return -1;
        }
    }
    return 0;
}

void sw_present_shutdown(void)
{
    // The texture belongs to the renderer and has to be destroyed before it.
    psx_sdl_destroy_texture(sdl_texture);
    sdl_texture = nullptr;
    sdl_texture_width = sdl_texture_height = 0;
    psx_sdl_destroy_renderer(sdl_renderer);
    sdl_renderer = nullptr;
    free(sdl_pixel_buf);
    sdl_pixel_buf = nullptr;
    sdl_pixel_buf_capacity = 0;
    // The held texture may have gone with the renderer, so the record is dropped.
    s_sw_hold_valid = false;
    s_sw_scale_nearest = -1;
}

int sw_present_renderer_active(void) { return sdl_renderer != nullptr; }

void sw_present_set_vsync(int on)
{
    if (sdl_renderer) psx_sdl_set_render_vsync(sdl_renderer, on);
}

void software_present_with_telemetry(PsxSdlRenderer* renderer)
{
    // The capture comes before the present because SDL treats the back buffer's contents as
    // invalid afterwards.
    software_present_capture(renderer);
    int w = 0, h = 0;
    psx_sdl_get_render_output_size(renderer, &w, &h);
    psx_video_telemetry_compose(1, gr_scale(), 0, 0, w, h, 0, 0);
    psx_video_telemetry_present(psx_sdl_render_present(renderer));
}

// Tries the sources in order: wide render, 24-bit staging, pixel by pixel at native size, then the
// back end's scaled render. The first that succeeds sets filled. On a 0 return out is left
// unwritten.
int sw_compose_picture(const GpuDisplayInfo* info, int path, PresentRingEntry* ring, SwPicture* out)
{
    const int width = info->width;
    const int height = info->output_height > 0 ? info->output_height : info->visible_height;
    SwPicture pic{sdl_pixel_buf, width, height, path, 0, info->depth24 ? 1 : 0};
    bool filled = false;
    if (path == PRESENT_PATH_WIDE) {
        const int bs = gr_scale() > 0 ? gr_scale() : 1;
        const int extra = host_widescreen_neighbours()->ws_nw_extra() > 0 ? host_widescreen_neighbours()->ws_nw_extra() : 0;
        // The extra columns are added before scaling: width 320 with 106 extra at scale 2 gives
        // 852 pixels a row.
        const int pw = (width + extra) * bs, ph = height * bs;
        if (ensure_sdl_pixel_buf_capacity((uint64_t)pw * (uint64_t)ph) &&
            gr_render_wide_display(sdl_pixel_buf, pw * 4, info->x, info->y, height) > 0) {
            pic = SwPicture{sdl_pixel_buf, pw, ph, path, 1, 0};
            filled = true;
        } else {
            // A failed wide render is not an error: the path becomes canonical, in the ring entry
            // too, and the steps below fill the buffer at the ordinary width.
            pic.path = PRESENT_PATH_CANONICAL;
            if (ring) {
                ring->path = PRESENT_PATH_CANONICAL;
                ring->fallback = 1;
                ring->output_width = (uint16_t)width;
            }
        }
    }
    if (!filled && info->depth24) {
        if (!ensure_sdl_pixel_buf_capacity((uint64_t)width * (uint64_t)height)) return 0;
        // Read again because the capacity call may have moved the buffer since pic was built.
        pic.pixels = sdl_pixel_buf;
        depth24_stage_scanout(info, sdl_pixel_buf, width);
        filled = true;
    }
    if (!filled && (g_video.scale <= 1 || nb()->netplay_presentation_locked())) {
        if (!ensure_sdl_pixel_buf_capacity((uint64_t)width * (uint64_t)height)) return 0;
        pic.pixels = sdl_pixel_buf;
        uint32_t* o = sdl_pixel_buf;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) *o++ = gpu_display_pixel_argb(info, x, y);
        filled = true;
    }
    if (!filled) {
        // the back end renders at its own scale
        const int bs = gr_scale() > 0 ? gr_scale() : 1;
        const int pw = width * bs, ph = height * bs;
        if (!ensure_sdl_pixel_buf_capacity((uint64_t)pw * (uint64_t)ph)) return 0;
        gr_render_display_hires(sdl_pixel_buf, pw * 4, info->x, info->y, width, height);
        pic = SwPicture{sdl_pixel_buf, pw, ph, pic.path, 0, 0};
    }
    // Cropping comes before smoothing and blending, so those compare and store just the local
    // player's view.
    crop_local_view(pic);
    const bool gl = nb()->gl_active() != 0, vk = nb()->vk_active() != 0;
    // Called even when the picture is not eligible, because that call is what discards the
    // previously stored picture.
    smooth_60_present(pic.pixels, pic.width, pic.height,
                      !gl && !vk && !pic.depth24 && pic.path != PRESENT_PATH_NATIVE43);
    // The size test keeps scaled, widened and cropped pictures out of the blend, and smoothing
    // excludes it so that a picture is not averaged twice.
    frame_blend_apply(pic.pixels, pic.width, pic.height,
                      !g_smooth_60fps && !vk && pic.width == width && pic.height == height && !pic.depth24);
    *out = pic;
    return 1;
}

int sw_present_picture(const SwPicture* pic)
{
    if ((!sdl_renderer || !sdl_texture) && ensure_sw_sdl_present() != 0) return 0;
    const int s = sw_present_scale();
    // Texture sides of at least 1 keep an empty picture from asking for a zero-sized texture; its
    // upload is skipped below.
    const int pw = pic->width > 1 ? pic->width : 1, ph = pic->height > 1 ? pic->height : 1;
    if (ensure_sdl_present_texture(pw, ph) != 0) return 0;
    const PsxRect region{0, 0, pic->width, pic->height};
    if (pic->width > 0 && pic->height > 0) psx_sdl_update_texture(sdl_texture, &region, pic->pixels, pic->width * 4);
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    gpu_timeline_note(6, 3, ((uint32_t)(info.y & 0xFFFF) << 16) | (uint32_t)(info.x & 0xFFFF));
    // The texture can be taller than the picture, as it does not shrink. The height test also
    // ensures that the extra row exists in it.
    if (pic->height >= 1 && pic->height < s * 576 && pic->height < sdl_texture_height) {
        // linear filtering must not read stale texels below the picture
        if (black_pad.size() < (size_t)pic->width) black_pad.assign((size_t)pic->width, 0xFF000000u);
        const PsxRect row{0, pic->height, pic->width, 1};
        psx_sdl_update_texture(sdl_texture, &row, black_pad.data(), pic->width * 4);
    }
    PsxFRect dst;
    if (pic->path == PRESENT_PATH_NATIVE43) {
        const int out_h = info.output_height > 0 ? info.output_height : info.visible_height;
        int h = 480 * s;
        if (out_h < 240) {
            // Short displays keep their proportion of 240 lines: 224 lines at s = 1 give 448,
            // drawn from y = (480 - 448) / 2 = 16. On an 853-wide canvas the 640-wide picture
            // starts at x = 106.
            h = out_h * 480 * s / 240;
            if (h < 1) h = 1;
        }
        dst = PsxFRect{(float)((g_logical_w - 640 * s) / 2), (float)((480 * s - h) / 2), (float)(640 * s), (float)h};
    } else {
        // Other paths are stretched over the whole canvas, whatever the picture's pixel size.
        dst = PsxFRect{0, 0, (float)g_logical_w, (float)(480 * s)};
    }
    const PsxFRect src{0, 0, (float)pic->width, (float)pic->height};
    // 24-bit pictures use nearest filtering even with g_video.aa on.
    const int nearest = (pic->depth24 || !g_video.aa) ? 1 : 0;
    if (nearest != s_sw_scale_nearest) {
        psx_sdl_set_texture_scale_mode(sdl_texture, nearest ? PSX_SCALEMODE_NEAREST : PSX_SCALEMODE_LINEAR);
        s_sw_scale_nearest = nearest;
    }
    present_texture(sdl_texture, src, dst);
    return 1;
}

void sw_present_forget_texture(PsxSdlTexture* texture)
{
    // Textures other than the held one are ignored, so the call is harmless for a texture that was
    // not the last one drawn.
    if (s_sw_hold_texture == texture) s_sw_hold_valid = false;
}

int sw_present_texture_fitted(PsxSdlTexture* texture, int w, int h)
{
    // Unlike sw_present_picture, this does not create a renderer; without one it returns 0.
    if (!sdl_renderer || !texture || w < 1 || h < 1) return 0;
    const int s = sw_present_scale();
    const float area_w = (float)g_logical_w, area_h = (float)(480 * s);
    // the largest rectangle of the texture's aspect, centred
    float dw = area_w, dh = area_w * (float)h / (float)w;
    // Full width is tried first. On a 640x480 canvas a 1920x1080 texture becomes 640x360 at y =
    // 60, while a 100x200 one would need 1280 lines and is cut back to 240x480 at x = 200.
    if (dh > area_h) {
        dh = area_h;
        dw = area_h * (float)w / (float)h;
    }
    const PsxFRect src{0, 0, (float)w, (float)h};
    const PsxFRect dst{(area_w - dw) / 2, (area_h - dh) / 2, dw, dh};
    present_texture(texture, src, dst);
    return 1;
}

int sw_present_blank(const GpuDisplayInfo* info)
{
    // The smoothing reset and the ring entry happen on every call, including those that present
    // nothing.
    smooth_60_reset();
    present_ring_commit(PRESENT_PATH_BLANK, (uint16_t)info->width,
                        (uint16_t)(info->output_height > 0 ? info->output_height : info->visible_height), 0);
    if (s_disabled_frame_presented && !s_force_present_after_load) return 0;
    s_disabled_frame_presented = 1;
    s_force_present_after_load = 0;
    // An active OpenGL or Vulkan presenter draws the blank itself, and returning here avoids
    // creating an SDL renderer for the same window.
    if (nb()->gl_active()) {
        nb()->gl_present_blank();
        return 1;
    }
    if (nb()->vk_active()) {
        nb()->vk_present_blank();
        return 1;
    }
    if (ensure_sw_sdl_present() != 0) return 0;
    psx_sdl_set_render_draw_color(sdl_renderer, 0, 0, 0, 255);
    psx_sdl_render_clear(sdl_renderer);
    nb()->osd_draw_sdl(sdl_renderer);
    present_with_clock();
    return 1;
}

int sw_present_redraw_hold(void)
{
    if (!sdl_renderer) return 0;
    psx_sdl_set_render_draw_color(sdl_renderer, 0, 0, 0, 255);
    psx_sdl_render_clear(sdl_renderer);
    if (s_sw_hold_valid && s_sw_hold_texture)
        psx_sdl_render_texture(sdl_renderer, s_sw_hold_texture, &s_sw_hold_src, &s_sw_hold_dst);
    nb()->osd_draw_sdl(sdl_renderer);
    // Presents without present_with_clock, so a slow redraw during a pause does not count towards
    // giving up vsync.
    software_present_with_telemetry(sdl_renderer);
    return 1;
}

// Clears per-session state but keeps the renderer, texture and staging buffer for the next
// session.
int present_session_reset(void)
{
    s_disabled_frame_presented = 0;
    s_force_present_after_load = 0;
    s_sw_hold_valid = false;
    fps_readout_reset_title_state();
    s_frame_pacer.deadline = 0;
    vblank_frame_reset_present_skips();
    fmv_skip_reset_hold();
    depth24_cutover_clear(0);
    sdl_audio_fadein_left = 0;
    gpu_vblank_clear_deferred_present();
    smooth_60_reset();
    return 0;
}

} // extern "C"
