// The OpenGL renderer's entries in the presenter's rows (the presents, the
// look, the VRAM restage and the present invalidation after a load, the
// wide-aspect fit, the swap interval, the swap timing), the internal-scale
// and dynamic-resolution entries of the statistics and live-video rows, the
// row the GL presenter asks the host through (screenshots, overlays,
// latency and telemetry), and the title's drawing settings.
#include "host/present/host_gl_wiring.h"

#include <stdio.h>
#include <string.h>

#include <stb_image.h>

#include "core/diag_sink.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_present.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_settings.h"
#include "gpu/present_neighbours.h"
#include "host/menu/host_osd.h"
#include "host/menu/host_services.h"
#include "host/menu/runtime_menu.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_interp.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_render_pass_wiring.h"
#include "host/present/host_gl_fg_wiring.h"
#include "host/present/host_gl_rt_wiring.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/present/present_shot.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_resolution.h"
#include "host/startup/startup_state.h"
#include "host/video/mod_host_setters.h"
#include "host/video/video_state.h"
#include "state/psx_rewind.h"

namespace {

// Each part of the install works the same way: copy the function table in force, replace the
// entries served from here, and hand the copy back, so entries set elsewhere survive. The copies
// live at file scope because the setters receive their addresses, which must stay valid after the
// install returns. The small functions in between adapt signatures and structs where host and
// renderer differ. Most tables let the host call the renderer; s_up goes the other way and lets
// the GL presenter call the host.
HostGlPresentNeighbours s_row;
HostGlCadenceNeighbours s_cadence;
HostGlStatsNeighbours s_stats;
GpuPresentNeighbours s_up;

void restage() { gl_renderer_restage_vram_after_savestate(); }

void present_cpu(const uint32_t* pixels, int w, int h, int aa, int fit_4_3, const HostPresentStamp* st)
{
    // Value-initialised, so a null st still gives the renderer a stamp with default values and not
    // a null pointer.
    GlPresentStamp k{};
    if (st) {
        k.cycle = st->cycle;
        k.frame = st->frame;
        k.fmv_epoch = st->fmv_epoch;
        k.stream_generation = st->stream_generation;
        k.stream_start_lba = st->stream_start_lba;
        k.delivered_lba = st->delivered_lba;
        k.decode_count = st->decode_count;
    }
    gl_renderer_present(pixels, w, h, aa, fit_4_3, 0, &k);
}

// The host asks for an object; the renderer gives its members.
void swap_timing_object(char* buf, size_t size)
{
    // The shortest result is "{}" with its terminator, 3 bytes. A smaller buffer gets an empty
    // string; a null buffer or size 0 is left untouched.
    if (!buf || size < 3) {
        if (buf && size) buf[0] = '\0';
        return;
    }
    buf[0] = '{';
    char* body = buf + 1;
    // The size passed on leaves one byte for each brace. With size 64 the renderer gets 62 bytes,
    // at most 61 characters and a terminator, so '}' lands at buf[62] at the latest and the new
    // terminator at buf[63]. The strlen below relies on the renderer terminating its text.
    gl_renderer_swap_timing_json(body, size - 2);
    const size_t len = strlen(body);
    body[len] = '}';
    body[len + 1] = '\0';
}

int shot_write(const char* path, int w, int h, const uint8_t* rgb)
{
    // Starts empty, so the message below prints a valid string even if the writer leaves no
    // reason.
    char err[640] = "";
    const int ok = present_shot_write_png(path, w, h, rgb, err, sizeof err);
    if (!ok) fprintf(stderr, "kelvanite: screenshot %s failed: %s\n", path, err);
    return ok;
}
void shot_done(int ok) { present_shot_done(ok); }
void osd_done() { host_osd_present_done(); }
// Keeps the low 32 bits of the frame counter.
uint32_t frame_count() { return (uint32_t)s_frame_count; }
void compose(int a, int b, int c, int d, int e, int f, int g, int h)
{
    psx_video_telemetry_compose(a, b, c, d, e, f, g, h);
}

// Kept apart from s_stats: this copy adds the scale and dynamic-resolution entries, s_stats the
// timing ones.
HostGlStatsNeighbours s_stats_row;
HostVideoNeighbours s_video_row;

// Converts the renderer's struct to the host's by position, so the initialiser must follow the
// declaration order of HostGlDynresStats; a field inserted in the middle there would shift the
// values after it. A null out is ignored.
void dynres_stats(HostGlDynresStats* out)
{
    if (!out) return;
    GlDynresStats s{};
    gl_renderer_dynres_stats(&s);
    *out = HostGlDynresStats{s.scale,    s.ceiling,  s.applied,  s.deferred, s.from,          s.to,
                             s.total_ms, s.drain_ms, s.copy_ms,  s.rects_ms, s.wide_ms,       s.reallocs,
                             s.wide_reallocs};
}

// Dynamic resolution's ceiling, the live scale, its steps and statistics.
void install_scale_rows()
{
    gl_renderer_set_dynamic_resolution(psx_video_dynres_wanted());
    s_stats_row = *host_gl_stats_neighbours();
    s_stats_row.gl_scale_live_capable = gl_renderer_internal_scale_live_capable;
    s_stats_row.gl_dynres_ceiling = gl_renderer_dynamic_resolution_ceiling;
    s_stats_row.gl_step_internal_scale_now = gl_renderer_step_internal_scale_now;
    s_stats_row.gl_dynres_stats = dynres_stats;
    host_gl_stats_neighbours_set(&s_stats_row);
    s_video_row = *host_video_neighbours();
    s_video_row.gl_set_internal_scale_live = gl_renderer_set_internal_scale_live;
    host_video_neighbours_set(&s_video_row);
}

} // namespace

// Reads g_bezel_path and g_video once, so both must be filled before the call; a bezel path set
// afterwards is not picked up here. The title's settings go first, then the rows, then the three
// further installs.
void host_gl_wiring_install(const StartupSession& s)
{
    // Without a title these renderer settings are left as they are. The on/off options are passed
    // as 0 or 1, while seam, texture filtering and dithering values go through unchanged.
    if (s.has_title) {
        const KelvaniteV4::RuntimeConfig& rc = s.title.runtime;
        gl_renderer_set_pgxp_depth(rc.pgxp_depth_buffer ? 1 : 0);
        gl_renderer_set_pgxp_depth_threshold((float)rc.pgxp_depth_threshold);
        gl_renderer_set_pgxp_seam(rc.pgxp_seam);
        gl_renderer_set_pgxp_cpersp(rc.pgxp_color_correction ? 1 : 0);
        gl_renderer_set_texture_lod(rc.texture_lod, rc.anisotropic_filtering);
        gl_renderer_set_accurate_blending(rc.accurate_blending ? 1 : 0);
        gl_renderer_set_dithering(rc.dithering);
        gl_renderer_set_fmv_chroma_smoothing(rc.fmv_chroma_smoothing ? 1 : 0);
    }
    s_row = *host_gl_present_neighbours();
    s_row.gl_active = gl_renderer_ready;
    s_row.gl_present_vram = gl_renderer_present_vram;
    s_row.gl_present_wide_fbo = gl_renderer_present_wide_fbo;
    s_row.gl_sync_cpu = gl_ensure_cpu;
    s_row.gl_flush_cpu_uploads = flush_cpu_upload;
    s_row.gl_set_fmv_filter = gl_renderer_set_fmv_filter;
    s_row.gl_note_present_depth24 = gl_renderer_note_present_depth24;
    s_row.gl_present = present_cpu;
    s_row.gl_present_blank = gl_renderer_present_blank;
    s_row.gl_present_hold_last = gl_renderer_present_hold_last;
    s_row.gl_set_scanlines = gl_renderer_set_scanlines;
    s_row.gl_set_display_aspect = gl_renderer_set_display_aspect;
    s_row.gl_restage_vram_after_savestate = restage;
    s_row.gl_invalidate_present = gl_renderer_invalidate_present;
    s_row.gl_fit_wide_aspect = gl_renderer_fit_wide_aspect;
    // Set only once the entries above are assigned, because callers take function pointers
    // straight from the row in force.
    host_gl_present_neighbours_set(&s_row);
    // a mod's bezel artwork, decoded for the presenter
    if (!g_bezel_path.empty()) {
        int w = 0, h = 0, n = 0;
        // The final 4 makes the decoder deliver four channels whatever the file holds; n receives
        // the file's own channel count and is not used.
        stbi_uc* rgba = stbi_load(g_bezel_path.c_str(), &w, &h, &n, 4);
        if (!rgba)
            fprintf(stderr, "kelvanite: bezel artwork %s cannot be read (%s)\n", g_bezel_path.c_str(),
                    stbi_failure_reason());
        else if (!gl_renderer_set_bezel(rgba, w, h))
            fprintf(stderr, "kelvanite: bezel artwork %s cannot be shown\n", g_bezel_path.c_str());
        // Reached from all three outcomes, since stbi_image_free accepts the null of a failed
        // load. The pixels are gone after this, so gl_renderer_set_bezel must not keep the
        // pointer.
        stbi_image_free(rgba);
    }
    // the look as configured so far: later changes come through the row
    gl_renderer_set_scanlines(g_video.scanlines, g_video.scanline_strength);
    gl_renderer_set_display_aspect(g_video.aspect_num, g_video.aspect_den);
    gl_renderer_set_fmv_filter(g_video.fmv_filter);

    install_scale_rows();

    s_cadence = *host_gl_cadence_neighbours();
    s_cadence.gl_set_swap_interval = gl_renderer_set_swap_interval;
    // This function serves two tables, and null stands for the one not being filled. It has to run
    // before the set below so that its entries are part of the installed row.
    host_gl_interp_fill(nullptr, &s_cadence);
    host_gl_cadence_neighbours_set(&s_cadence);

    // Copied only now, after install_scale_rows has set its row. A copy taken earlier would lack
    // the scale and dynamic-resolution entries, and installing it would drop them.
    s_stats = *host_gl_stats_neighbours();
    s_stats.gl_swap_timing_json = swap_timing_object;
    s_stats.gl_present_probe_reset = gl_renderer_present_probe_reset;
    host_gl_stats_neighbours_set(&s_stats);

    // The entries of this row are host functions, plus the local adapters where a signature
    // differs.
    s_up = *gpu_present_neighbours();
    s_up.shot_take = present_shot_take;
    s_up.shot_write_png = shot_write;
    s_up.shot_done = shot_done;
    s_up.osd_image = host_osd_image;
    s_up.osd_volume_image = host_osd_volume_image;
    s_up.rewind_image = psx_rewind_overlay_image;
    s_up.rewind_slide = psx_rewind_slide;
    s_up.menu_image = psx_host_menu_overlay_image;
    s_up.osd_needs_present = host_osd_needs_present;
    s_up.osd_present_done = osd_done;
    s_up.hud_draw = psx_host_hud_draw;
    s_up.overlay_draw = psx_host_overlay_draw;
    s_up.latency_mark = latency_ring_mark;
    s_up.telemetry_present = psx_video_telemetry_present;
    s_up.telemetry_compose = compose;
    s_up.frame_count = frame_count;
    // Fills the other table this time. Coming last, it can replace entries assigned above.
    host_gl_interp_fill(&s_up, nullptr);
    gpu_present_neighbours_set(&s_up);

    // These run last, so they find the rows above already in force.
    host_gl_rt_wiring_install();
    host_gl_fg_wiring_install();
    host_gl_render_pass_wiring_install();
}
