// The inspection server's screenshot commands. Every picture is written
// inside the screenshots folder through present_shot_write_png, so a
// client of the loopback port names a file there and nowhere else.
#include "host/present/present_shot_commands.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "diagnostics/debug_cmd_frames.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_rt.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/png_write.h"
#include "gpu/vk_renderer.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "host/menu/host_osd.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/present/present_shot.h"

namespace {

// Answers the screenshot commands by collecting pixels from a renderer, converting them to packed
// RGB and saving them as a PNG. The handlers that write a file themselves share one path: settle
// the file name, have it checked, read the pixels, call save, then reply with a size or one error.
// handle_present_shot instead leaves a request for the presenter and replies before the picture
// exists, so its client polls a counter. These two constants cap the displayed picture in the
// plain and the high-resolution shot.
constexpr int kCapW = 640, kCapH = 512;

// What the GL and Vulkan renderers drew comes back into the CPU copy.
void sync_gl() { host_gl_present_neighbours()->gl_sync_cpu(); }
void sync_all()
{
    sync_gl();
    if (host_vk_neighbours()->vk_active()) vk_renderer_sync_cpu();
}

// The request's path, or its default when absent.
void request_path(const char* request, const char* fallback, char* out, size_t size)
{
    if (!json_get_str(request, "path", out, size)) snprintf(out, size, "%s", fallback);
}

// The folder rule's reason when the path may not be written; else null.
bool path_refused(int id, const char* path)
{
    char why[160];
    if (present_shot_path_allowed(path, why, sizeof why)) return false;
    // The refusal is answered here, so a caller that gets true must return without a second reply.
    debug_server_send_error(id, why);
    return true;
}

// Turns n pixels laid out as 0xAARRGGBB into three bytes each. 0x80FF4020 becomes 255, 64, 32, or
// with alpha set the grey 128, 128, 128 that shows the alpha channel. The allocation can throw
// std::bad_alloc, which the callers catch.
std::vector<uint8_t> rgb_of(const uint32_t* argb, size_t n, bool alpha)
{
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < n; i++) {
        const uint32_t p = argb[i];
        uint8_t* o = &rgb[i * 3];
        if (alpha) {
            o[0] = o[1] = o[2] = uint8_t(p >> 24);
        } else {
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
        }
    }
    return rgb;
}

// Writes the picture; null on success, else the reply's error text.
const char* save(const char* path, const uint8_t* rgb, int w, int h, const char* write_error)
{
    if (!png_file_size(uint32_t(w), uint32_t(h), 3)) return "png encode failed";
    char err[640];
    if (!present_shot_write_png(path, w, h, rgb, err, sizeof err)) {
        fprintf(stderr, "kelvanite: screenshot %s failed: %s\n", path, err);
        return write_error;
    }
    return nullptr;
}

// Sends the common success reply. A scale of 0 leaves the scale member out, for pictures whose
// handler does not report one.
void reply_size(int id, const char* path, int w, int h, int scale)
{
    char esc[1100];
    json_escape_string(esc, sizeof esc, path);
    if (scale > 0)
        debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%d,\"height\":%d,\"scale\":%d}", id, esc,
                              w, h, scale);
    else
        debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%d,\"height\":%d}", id, esc, w, h);
}

bool display_on(const GpuDisplayInfo& d) { return !d.disabled && d.width > 0 && d.visible_height > 0; }

// The internal scale, at least 1, so that a reported 0 cannot make the picture sizes computed from
// it zero.
int scale_now()
{
    const int s = gr_scale();
    return s < 1 ? 1 : s;
}

} // namespace

extern "C" {

// Returns null on success or a literal error text that the caller does not free. width and height
// may be null and are set only on success.
const char* write_wide_png(const char* path, int* width, int* height)
{
    const int32_t extra = ws_nw_extra();
    if (extra < 1) return "native-wide not engaged (extra=0; need a wide game frame)";
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    if (!display_on(d)) return "display disabled";
    const int scale = scale_now();
    int w = d.width + extra, ox = d.x;
    // A local netplay viewport replaces the width and the left edge together, as they describe one
    // window. Without it, a 320-wide display with 106 extra columns gives 426, which at scale 2 is
    // 852 pixels.
    if (gpu_ws_netplay_local_viewport_width() > 0) {
        w = gpu_ws_netplay_local_viewport_width();
        ox = gpu_ws_netplay_local_viewport_base_x();
    }
    const int pw = w * scale, ph = d.visible_height * scale;
    std::vector<uint32_t> buf;
    std::vector<uint8_t> rgb;
    try {
        buf.resize(size_t(pw) * ph);
    } catch (const std::bad_alloc&) {
        return "alloc failed";
    }
    if (gr_render_wide_display(buf.data(), pw * 4, ox, d.y, d.visible_height) < 1)
        return "no wide surface for displayed buffer";
    try {
        rgb = rgb_of(buf.data(), buf.size(), false);
    } catch (const std::bad_alloc&) {
        return "alloc failed";
    }
    if (const char* err = save(path, rgb.data(), pw, ph, "cannot open file")) return err;
    if (width) *width = pw;
    if (height) *height = ph;
    return nullptr;
}

void handle_screenshot_file(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_screenshot.png", path, sizeof path);
    if (path_refused(id, path)) return;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    if (!display_on(d)) return debug_server_send_error(id, "display disabled");
    if (!d.depth24) {
        sync_all();
        // a back end that keeps VRAM on the GPU reads it back before a CPU read
        gr_vram_read(d.x, d.y);
    }
    // Crops at the right and bottom and does not shrink: a 700-wide display gives its first 640
    // columns.
    const int w = d.width > kCapW ? kCapW : d.width, h = d.visible_height > kCapH ? kCapH : d.visible_height;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(size_t(w) * h * 3);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* o = &rgb[(size_t(y) * w + x) * 3];
            gpu_display_pixel_rgb(&d, x, y, &o[0], &o[1], &o[2]);
        }
    if (const char* err = save(path, rgb.data(), w, h, "cannot open file")) return debug_server_send_error(id, err);
    reply_size(id, path, w, h, 0);
}

void handle_wide_shot(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_wide.png", path, sizeof path);
    if (path_refused(id, path)) return;
    sync_gl();
    if (!gr_wide_supported()) return debug_server_send_error(id, "active backend has no wide compositor");
    int w = 0, h = 0;
    if (const char* err = write_wide_png(path, &w, &h)) return debug_server_send_error(id, err);
    reply_size(id, path, w, h, 0);
}

void handle_screenshot(int id, const char* request)
{
    // Picks the wide picture while the back end supports it and extra columns exist, else the
    // plain one. A request without a path therefore lands in psx_wide.png or psx_screenshot.png
    // depending on this choice.
    if (gr_wide_supported() && ws_nw_extra() > 0) return handle_wide_shot(id, request);
    handle_screenshot_file(id, request);
}

// Tries three sources in turn: the OpenGL renderer's scaled read, the scaled display render, and
// last the unscaled render. The scale in the reply tells the client which resolution it got.
void handle_screenshot_hires(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_screenshot_hires.png", path, sizeof path);
    if (path_refused(id, path)) return;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    if (!display_on(d)) return debug_server_send_error(id, "display disabled");
    if (d.depth24) return debug_server_send_error(id, "24bpp scanout (unsupported)");
    int scale = scale_now();
    const int cw = d.width > kCapW ? kCapW : d.width, ch = d.visible_height > kCapH ? kCapH : d.visible_height;
    int w = cw * scale, h = ch * scale;
    std::vector<uint32_t> buf;
    try {
        // Sized for the scaled picture, which also covers the unscaled fallback since scale is at
        // least 1.
        buf.resize(size_t(w) * h);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    int ow = 0, oh = 0;
    // The OpenGL read counts only if it returns exactly w by h; another size would break the row
    // layout that rgb_of and the PNG writer assume.
    bool got = scale >= 2 && gr_backend() == GR_BACKEND_OPENGL &&
               gl_renderer_read_display_hires(d.x, d.y, cw, ch, buf.data(), buf.size(), &ow, &oh) >= 1 && ow == w &&
               oh == h;
    // Judged by the pixel count returned: 320 by 240 at scale 4 must give 1280 * 960 = 1228800.
    if (!got) got = gr_render_display_hires(buf.data(), w * 4, d.x, d.y, cw, ch) >= w * h;
    if (!got && gr_render_display(buf.data(), cw * 4, d.x, d.y, cw, ch) >= cw * ch) {
        got = true;
        // scale, w and h change together, so that the conversion, the file and the reply all
        // describe the smaller picture at the front of buf.
        scale = 1;
        w = cw;
        h = ch;
    }
    if (!got) return debug_server_send_error(id, "no display surface");
    std::vector<uint8_t> rgb;
    try {
        rgb = rgb_of(buf.data(), size_t(w) * h, false);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    if (const char* err = save(path, rgb.data(), w, h, "cannot open file")) return debug_server_send_error(id, err);
    reply_size(id, path, w, h, scale);
}

// Dumps the whole wide surface and keeps the rows on display. The width comes from the dump, so
// the display's own width is not tested here.
void handle_screenshot_wide_hires(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_screenshot_wide_hires.png", path, sizeof path);
    if (path_refused(id, path)) return;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    if (d.disabled || d.visible_height <= 0) return debug_server_send_error(id, "display disabled");
    const int base_x = json_get_int(request, "base_x", d.x);
    const int scale = scale_now();
    constexpr uint64_t k64Mi = 64ull << 20, k256Mi = 256ull << 20;
    // Counted in 64 bits, since the product can pass 32. Scale 4, 240 rows and width 426 give 16 *
    // 240 * 426 = 1635840, below the floor, so the buffer holds 64Mi pixels, or 256 MiB.
    const uint64_t n = uint64_t(scale) * scale * uint64_t(d.y + d.visible_height) * uint64_t(ws_nw_present_width());
    const size_t cap = size_t(n > k64Mi && n < k256Mi ? n : k64Mi);
    // not zero-filled: the dump writes what it reports
    uint32_t* buf = static_cast<uint32_t*>(malloc(cap * sizeof(uint32_t)));
    if (!buf) return debug_server_send_error(id, "alloc failed");
    int sw = 0, sh = 0;
    if (gr_wide_dump_full(buf, cap, &sw, &sh, base_x) < 1 || sw < 1 || sh < 1) {
        free(buf);
        return debug_server_send_error(id, "no wide surface (native-wide not engaged?)");
    }
    // Surface rows are scaled too: a display at y 240 and scale 2 starts at row 480.
    int y0 = scale * d.y;
    if (y0 < 0) y0 = 0;
    int bh = scale * d.visible_height;
    // Cuts the band at the surface's end: from row 800 of 1024, a 480-row band keeps 224. A band
    // that starts at or past the end comes out below 1 and is refused next.
    if (y0 + bh > sh) bh = sh - y0;
    if (bh < 1) {
        free(buf);
        return debug_server_send_error(id, "display band outside the surface");
    }
    std::vector<uint8_t> rgb;
    try {
        rgb = rgb_of(buf + size_t(y0) * sw, size_t(sw) * bh, false);
    } catch (const std::bad_alloc&) {
        free(buf);
        return debug_server_send_error(id, "alloc failed");
    }
    // The malloc buffer has no owner object, so each return after the allocation has to free it
    // first. Here it goes before the PNG is built, which lowers the memory held at once.
    free(buf);
    if (const char* err = save(path, rgb.data(), sw, bh, "cannot open file")) return debug_server_send_error(id, err);
    reply_size(id, path, sw, bh, scale);
}

// Saves the whole wide surface without asking whether the display is on. base_x defaults to 0
// here, not to the displayed x, and a non-zero alpha saves the alpha channel as grey.
void handle_wide_full(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_wide_full.png", path, sizeof path);
    if (path_refused(id, path)) return;
    const int base_x = json_get_int(request, "base_x", 0);
    const bool alpha = json_get_int(request, "alpha", 0) != 0;
    sync_gl();
    constexpr size_t kCap = size_t(4) << 20;
    std::vector<uint32_t> buf;
    try {
        buf.resize(kCap);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    int w = 0, h = 0;
    if (gr_wide_dump_full(buf.data(), kCap, &w, &h, base_x) < 1 || w < 1 || h < 1)
        return debug_server_send_error(id, "no wide surface (SW backend? native-wide engaged?)");
    std::vector<uint8_t> rgb;
    try {
        rgb = rgb_of(buf.data(), size_t(w) * h, alpha);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    if (const char* err = save(path, rgb.data(), w, h, "cannot open file")) return debug_server_send_error(id, err);
    reply_size(id, path, w, h, 0);
}

void handle_dump_buffer(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_buffer.png", path, sizeof path);
    if (path_refused(id, path)) return;
    const int y = json_get_int(request, "y", 0);
    sync_all();
    // The row for the read-back is wrapped into 0..511, so y 600 reads back at 88; the band and
    // the reply keep y as asked.
    gr_vram_read(0, y & 511);
    // the band as a 15-bit display at (0, y)
    GpuDisplayInfo band{};
    band.x = 0;
    band.y = y;
    band.width = 512;
    band.visible_height = 240;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(512u * 240u * 3u);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    for (int row = 0; row < 240; row++)
        for (int x = 0; x < 512; x++) {
            uint8_t* o = &rgb[(size_t(row) * 512 + x) * 3];
            gpu_display_pixel_rgb(&band, x, row, &o[0], &o[1], &o[2]);
        }
    if (const char* err = save(path, rgb.data(), 512, 240, "cannot open file")) return debug_server_send_error(id, err);
    char esc[1100];
    json_escape_string(esc, sizeof esc, path);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"y\":%d}", id, esc, y);
}

void handle_host_osd_shot(int id, const char* request)
{
    char path[512];
    if (!json_get_str(request, "path", path, sizeof path) || !path[0]) return debug_server_send_error(id, "need path");
    if (path_refused(id, path)) return;
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!host_osd_image(&px, &w, &h) || !px || w < 1 || h < 1)
        return debug_server_send_error(id, "no host OSD text image");
    std::vector<uint8_t> rgb;
    try {
        rgb = rgb_of(px, size_t(w) * h, false);
    } catch (const std::bad_alloc&) {
        return debug_server_send_error(id, "alloc failed");
    }
    if (const char* err = save(path, rgb.data(), w, h, "png write failed")) return debug_server_send_error(id, err);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"width\":%d,\"height\":%d}", id, w, h);
}

void handle_present_shot(int id, const char* request)
{
    char path[512];
    request_path(request, "psx_present_shot.png", path, sizeof path);
    if (path_refused(id, path)) return;
    // Read before the request is made: if the counter stands at 7, the client waits for it to
    // leave 7. Read afterwards, it might already include this shot, and the client would wait for
    // another.
    const uint32_t seq = present_shot_seq();
    if (!present_shot_request(path)) {
        debug_server_send_error(id, "present_shot unavailable (headless, or the Vulkan backend which has no present "
                                    "readback)");
        return;
    }
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"staged\":true,\"seq\":%u}", id, escaped, seq);
}

// Polled after present_shot: once seq has moved, wrote tells whether the picture was saved. Before
// the first completion it is 0.
void handle_present_shot_seq(int id, const char* request)
{
    (void)request;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"seq\":%u,\"wrote\":%d}", id, present_shot_seq(),
                          present_shot_ok() ? 1 : 0);
}

// Registration gets no row count, so the null row has to stay last.
const DebugCommandRow g_host_present_shot_commands[] = {
    {"screenshot", handle_screenshot},
    {"screenshot_file", handle_screenshot_file},
    {"screenshot_hires", handle_screenshot_hires},
    {"present_shot", handle_present_shot},
    {"present_shot_seq", handle_present_shot_seq},
    {"host_osd_shot", handle_host_osd_shot},
    {"dump_buffer", handle_dump_buffer},
    {"wide_full", handle_wide_full},
    {"screenshot_wide_hires", handle_screenshot_wide_hires},
    {"wide_shot", handle_wide_shot},
    {nullptr, nullptr},
};

void present_shot_commands_install(void)
{
    debug_commands_register(g_host_present_shot_commands);
    present_record_commands_install();
}

} // extern "C"
