// Wiring of save states, rewind and the self-check into the host: each row
// is a copy of the one in force with the state area's entries filled in, so
// the order the host installs its rows in does not matter.
#include "host/state_glue/host_state_wiring.h"

#include <cstdio>
#include <cstdlib>

#include "config/psx_switches.h"
#include "host/frame/host_frame_neighbours.h"
#include "host/input/host_input_neighbours.h"
#include "host/frame/host_keymap.h"
#include "host/frame/host_pause.h"
#include "host/present/sw_present.h"
#include "host/video/video_state.h"
#include "platform/psx_sdl_video.h"
#include "psx_dispatch.h"
#include "psx_memory.h"
#include "state/netplay_start_diag.h"
#include "state/psx_rewind.h"
#include "state/psx_selfcheck.h"
#include "state/savestate.h"
#include "state/state_neighbours.h"

namespace {

// Fills the save-state, rewind and self-check entries into three rows of callbacks, then
// configures those subsystems for the session's entry PC. The rows are static objects because the
// pointers handed to the setters must stay valid after the install call returns. Drawing is
// chained: the installed overlay function calls the one it replaced, then adds the rewind strip.
// The strip's texture is kept between frames together with the renderer it was made for.
PsxStateNeighbours s_state_row;
HostFrameNeighbours s_frame_row;
HostInputNeighbours s_input_row;
void (*s_osd_draw_before)(PsxSdlRenderer*) = nullptr;
PsxSdlTexture* s_strip_texture;
PsxSdlRenderer* s_strip_renderer;

void notify(int op, int slot, int ok) { psx_frontend_on_savestate_notify(op, slot, ok); }
void refused(int, int, const char* text) { psx_frontend_on_savestate_refused(text); }
void osd_push(const char* text, int ms) { host_frame_neighbours()->osd_push(text, ms); }

void rewind_toggle() { psx_rewind_toggle(); }
void keymap_label(int action, char* buffer, size_t size) { host_keymap_label(action, buffer, size); }

// Flattens the status into plain integers: the last operation reads 2 for a load and 1 otherwise,
// and a null target is ignored.
void savestate_status(HostSavestateStatus* out)
{
    if (!out) return;
    SavestateStatus st{};
    savestate_get_status(&st);
    *out = HostSavestateStatus{st.generation, int32_t(st.pending), st.last_ok ? 1 : 0,
                               st.last_op_is_load ? 2 : 1, st.last_slot};
}

// The rewind strip over the bottom of the window, slid in by its position.
void draw_rewind_strip(PsxSdlRenderer* renderer)
{
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    // With no overlay image to show, the cached texture is left alone for the next time.
    if (!psx_rewind_overlay_image(&pixels, &w, &h) || !renderer) return;
    // A texture belongs to the renderer that made it, so a change of renderer replaces it. The
    // renderer is recorded even when creation fails, so no new attempt is made until it changes
    // again.
    if (s_strip_renderer != renderer) {
        if (s_strip_texture) psx_sdl_destroy_texture(s_strip_texture);
        s_strip_texture = psx_sdl_create_streaming_texture(renderer, w, h);
        s_strip_renderer = renderer;
    }
    if (!s_strip_texture) return;
    const PsxRect all{0, 0, w, h};
    // The pitch is in bytes, four for each 32-bit pixel.
    psx_sdl_update_texture(s_strip_texture, &all, pixels, w * 4);
    const float win_h = float(480 * (g_video.scale > 0 ? g_video.scale : 1));
    // The image height counts in 480ths of the window height, so the strip keeps its proportion at
    // any scale: at scale 2 the window is 960 high and a 120-line image becomes 240.
    const float strip_h = win_h * float(h) / 480.0f;
    // Slide 0 puts the strip just below the bottom edge and slide 1 shows it whole. The visible
    // part is rounded to a whole pixel: 240 at slide 0.5 gives 120, so y is 840 in a 960-high
    // window.
    const float y = win_h - float(int(strip_h * psx_rewind_slide() + 0.5f));
    const PsxFRect src{0, 0, float(w), float(h)};
    const PsxFRect dst{0, y, float(g_logical_w), strip_h};
    psx_sdl_render_texture(renderer, s_strip_texture, &src, &dst);
}

void osd_draw_sdl(PsxSdlRenderer* renderer)
{
    // The earlier drawer goes first so that the strip lies on top of its output.
    if (s_osd_draw_before) s_osd_draw_before(renderer);
    draw_rewind_strip(renderer);
}

int start_consumer_frame(uint32_t* frame)
{
    // Frame 0 stands for no frame: the result is then 0, though the caller's variable is still
    // written.
    const uint32_t f = psx_start_consumer_offline_frame();
    if (frame) *frame = f;
    return f ? 1 : 0;
}

void start_bisect_line(const char* label, int, int start_held, const PsxNetPad* pad)
{
    if (!psx_start_bisect_enabled()) return;
    // Pad bits are active low, so a clear 0x0008 means held: 0xFFF7 gives 1, 0xFFFF gives 0, and a
    // missing pad gives -1.
    const int sio = pad ? ((pad->buttons & 0x0008u) == 0 ? 1 : 0) : -1;
    psx_start_bisect_log(label, 0, start_held, sio, -1, sio, 0, 0, 0);
}

} // namespace

void host_state_rows_install(void)
{
    s_state_row = *g_psx_state_nb;
    s_state_row.savestate_notify = notify;
    s_state_row.savestate_refused = refused;
    s_state_row.savestate_loaded = psx_frontend_on_savestate_loaded;
    s_state_row.osd_push = osd_push;
    s_state_row.rb_snap_loaded = psx_frontend_on_rb_snap_loaded;
    s_state_row.keymap_label = keymap_label;
    psx_state_neighbours_set(&s_state_row);

    HostFrameNeighbours& r = s_frame_row;
    r = *host_frame_neighbours();
    r.selfcheck_resimulating = psx_selfcheck_resim_active;
    r.selfcheck_flush_load = psx_selfcheck_flush_load;
    r.selfcheck_replay_input = psx_selfcheck_replay_input;
    r.selfcheck_mash_override = psx_selfcheck_mash_override;
    r.selfcheck_input_locked = psx_selfcheck_input_locked;
    r.selfcheck_finish_frame = psx_selfcheck_finish_frame;
    r.savestate_title_blocked = savestate_title_blocked;
    r.savestate_slot_exists = savestate_slot_exists;
    r.savestate_request_save = savestate_request_save;
    r.savestate_request_load = savestate_request_load;
    r.savestate_set_title_blocked = savestate_set_title_blocked;
    r.savestate_status = savestate_status;
    r.savestate_status_json = savestate_status_json;
    r.rewind_enabled = psx_rewind_enabled;
    r.rewind_title_blocked = psx_rewind_title_blocked;
    r.rewind_set_title_blocked = psx_rewind_set_title_blocked;
    r.rewind_is_open = psx_rewind_is_open;
    r.rewind_toggle = rewind_toggle;
    r.rewind_note_frame = psx_rewind_note_frame;
    r.rewind_present_tick = psx_rewind_present_tick;
    r.rewind_nav_held = psx_rewind_nav_held;
    // the hotkeys that open rewind and the save-state menu
    r.keymap_match_event = host_keymap_match_event;
    r.keymap_down = host_keymap_down;
    // On a second install the row in force already holds osd_draw_sdl. Saving that as the earlier
    // drawer would make it call itself without end.
    if (host_frame_neighbours()->osd_draw_sdl != osd_draw_sdl) s_osd_draw_before = host_frame_neighbours()->osd_draw_sdl;
    r.osd_draw_sdl = osd_draw_sdl;
    host_frame_neighbours_set(&r);

    s_input_row = *host_input_neighbours();
    s_input_row.selfcheck_note_pad = psx_selfcheck_note_pad;
    s_input_row.start_consumer_frame = start_consumer_frame;
    s_input_row.start_consumer_note = psx_start_consumer_note;
    s_input_row.start_bisect_line = start_bisect_line;
    host_input_neighbours_set(&s_input_row);
}

void startup_arm_save_states(StartupSession& s, CPUState& cpu)
{
    const uint32_t bios = memory_get_bios_checksum();
    // settle_title_for_disc clears the entry PC for a foreign disc, which then gets no slot
    // folder, rewind set-up or load request.
    if (s.entry_pc) {
        const bool several = s.has_title && s.title.disc_serials.size() >= 2;
        // Only a title with two or more serials is scoped by disc index; a single-disc title
        // always uses 0.
        savestate_set_disc_scope(several ? s.disc_index : 0);
        const PsxBiosBackend* bundled = psx_bios_bundled();
        // The test for a bundled BIOS comes first, so that two null pointers do not compare equal
        // and pass for it.
        const bool openbios = bundled && psx_bios_active == bundled;
        const uint32_t id_word = bundled && bundled->image ? bundled->image->image_wordsum : 0;
        savestate_configure(s.memcard_dir.string().c_str(), bios, s.entry_pc, openbios ? "openbios" : "scph1001",
                            id_word);
        // the session's rewind wishes (the host look's); PSX_REWIND* win
        psx_rewind_set_enabled(g_video.rewind_enabled);
        psx_rewind_set_depth(g_video.rewind_depth);
        psx_rewind_set_interval(g_video.rewind_interval);
        // The rewind values come from g_video, where session_host_look stores them, so that has to
        // run earlier for the session's wishes to count.
        psx_rewind_configure(bios, s.entry_pc);
        if (const char* v = psx_switch_text(PSX_SW_LOAD_SLOT); v && *v) {
            char* end = nullptr;
            const long slot = std::strtol(v, &end, 10);
            // The whole text must be a number: "3x" stops at the x and is refused, as is "-1". The
            // range is checked on the long, before the cast to int could cut a large value down to
            // a valid slot.
            if (*end || slot < 0 || slot >= SAVESTATE_SLOTS)
                std::fprintf(stderr, "kelvanite: PSX_LOAD_SLOT=%s ignored (expected 0..%d)\n", v, SAVESTATE_SLOTS - 1);
            else if (savestate_request_load(int(slot)))
                std::printf("kelvanite: PSX_LOAD_SLOT=%ld staged\n", slot);
            else
                std::fprintf(stderr, "kelvanite: PSX_LOAD_SLOT=%ld could not be staged\n", slot);
        }
    }
    // This runs for every session, with an entry PC of 0 when there is none.
    psx_selfcheck_init(&cpu, bios, s.entry_pc);
}
