// The VBlank frame in process: SDL's dummy video driver with a hidden
// 640 x 480 window, the GPU core with the frame as its VBlank callback, a
// pacer clock that never waits, screenshots into a scratch folder, and a
// neighbour row whose menus, key map, save states, rewind, pads and menu
// provider are small fakes the tests steer and read.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "gpu/gpu_core.h"
#include "host/input/frame_input.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_events.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/input/host_pad_neighbours.h"
#include "host/startup/host_session_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/frame/host_savestate_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/video/host_window.h"
#include "host/menu/menu_exchange.h"
#include "host/present/present_shot.h"
#include "host/present/sw_present.h"
#include "host/frame/vblank_frame.h"
#include "host/present/vblank_present.h"
#include "host/video/video_state.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"
#include "support/temp_dir.h"

namespace frametest {

// Key bindings of the fake key map.
constexpr int kKeyFullscreen = 0x4000003A;   // F1
// The codes have to differ from one another, because key_for() tells actions apart by the code
// alone.
constexpr int kKeyVolumeUp = 0x4000003B;     // F2
constexpr int kKeyScanlines = 0x4000003C;    // F3
constexpr int kKeyDisplayPerf = 0x4000003D;  // F4
constexpr int kKeyTurboToggle = 0x4000003E;  // F5
constexpr int kKeyVolumeDown = 0x4000003F;   // F6
constexpr int kKeySaveStateMenu = 0x40000040; // F7
constexpr int kKeyRewind = 0x40000041;       // F8
constexpr int kKeyOpenLauncher = PSX_KEY_F10;

// What the fakes saw and what they answer.
struct Fakes {
    // The lists keep every call in order, so a test can check how often something happened and
    // with what value.
    std::vector<std::string> osd;
    std::vector<int> volume_steps;
    std::vector<int> menu_inputs;
    std::vector<int> disc_cycles;
    // Handed back by each disc cycle; a test changes it to play a refusal or a failure.
    int disc_result = 1;
    int runtime_menu_open = 0;
    // Set to 0 to make the runtime menu refuse to open.
    int runtime_menu_allowed = 1;
    int rewind_open = 0;
    int rewind_toggles = 0;
    int slot_exists = 0;
    std::vector<int> loads, saves;
    int fullscreen_mode = 0;
    // Zero means success. Any other value is returned as the error and leaves the mode as it was.
    int fullscreen_result = 0;
    int refreshes = 0;
    std::vector<int> closed_players;
    // Both players start at -1, and a test fills in an instance to connect a pad.
    int32_t instances[2] = {-1, -1};
    int sink_calls = 0;
    // A plain function pointer; while it is null no event counts as consumed, though the calls are
    // still counted.
    bool (*sink)(const PsxEvent&) = nullptr;
    // menu provider
    int provider_open = 0;
    int shutdowns = 0;
    // The value -1 means that scanlines were not set at all, which 0 could not tell from switched
    // off.
    int scanlines_set = -1;
    int launcher_on_f3 = 0; // F3 opens the runtime menu as well as toggling scanlines
    uint32_t pad_buttons = 0;
    int pad_open = 0;
    // the test's scratch folder: a process that ends through the orderly
    // shut-down never runs the folder's destructor
    std::string scratch;
};

// The callbacks below capture nothing, so their shared state has to be global. Being inline, it is
// one object even when several test files include this header.
inline Fakes g_fakes;

// An action without a binding gives -1, which matches none of the key codes above.
inline int key_for(int action)
{
    switch (action) {
    case HOST_KEY_FULLSCREEN: return kKeyFullscreen;
    case HOST_KEY_VOLUME_UP: return kKeyVolumeUp;
    case HOST_KEY_VOLUME_DOWN: return kKeyVolumeDown;
    case HOST_KEY_SCANLINES: return kKeyScanlines;
    case HOST_KEY_DISPLAY_PERF: return kKeyDisplayPerf;
    case HOST_KEY_TURBO_TOGGLE: return kKeyTurboToggle;
    case HOST_KEY_SAVE_STATE_MENU: return kKeySaveStateMenu;
    case HOST_KEY_REWIND: return kKeyRewind;
    case HOST_KEY_OPEN_LAUNCHER: return kKeyOpenLauncher;
    default: return -1;
    }
}

// Only player 0 has a pad that can be opened or pressed; any other player reads as closed with no
// buttons.
inline HostPadNeighbours fake_pad_row()
{
    HostPadNeighbours r = *host_pad_neighbours_neutral();
    r.player_gamepad_open = [](int p) { return p == 0 ? g_fakes.pad_open : 0; };
    r.player_gamepad_buttons = [](int p) { return p == 0 ? g_fakes.pad_buttons : 0u; };
    r.refresh_player_devices = [] { ++g_fakes.refreshes; };
    r.close_player = [](int p) { g_fakes.closed_players.push_back(p); };
    // The mask keeps the index inside the array of two.
    r.player_gamepad_instance = [](int p) { return g_fakes.instances[p & 1]; };
    r.input_sink_dispatch = [](const PsxEvent* e) {
        // Counted before the sink is asked, so a call is seen whether or not the event is
        // consumed.
        ++g_fakes.sink_calls;
        return (g_fakes.sink && g_fakes.sink(*e)) ? 1 : 0;
    };
    return r;
}

inline HostWindowNeighbours fake_window_row()
{
    HostWindowNeighbours r = *host_window_neighbours_neutral();
    r.window_fullscreen_mode = [] { return g_fakes.fullscreen_mode; };
    r.window_fullscreen_set = [](int mode) {
        // The mode changes only on success, so a test can make a switch fail and find the old mode
        // still reported.
        if (g_fakes.fullscreen_result == 0) g_fakes.fullscreen_mode = mode;
        return g_fakes.fullscreen_result;
    };
    return r;
}

// Plays the orderly shut-down. Besides counting the call it does the clean-up that the fixture
// would otherwise do.
inline HostSessionNeighbours fake_session_row()
{
    HostSessionNeighbours r = *host_session_neighbours_neutral();
    r.shutdown_runtime = [] {
        ++g_fakes.shutdowns;
        std::error_code ec;
        // The form with an error code does not throw, so a folder that is already gone cannot
        // disturb the shut-down.
        if (!g_fakes.scratch.empty()) std::filesystem::remove_all(g_fakes.scratch, ec);
        // Goes to stderr, where a gtest exit test can match it.
        fprintf(stderr, "orderly shut-down\n");
    };
    return r;
}

// Requests are recorded and reported as accepted, but nothing is saved or loaded.
inline HostSavestateNeighbours fake_savestate_row()
{
    HostSavestateNeighbours r = *host_savestate_neighbours_neutral();
    r.savestate_slot_exists = [](int) { return g_fakes.slot_exists; };
    r.savestate_request_load = [](int slot) {
        g_fakes.loads.push_back(slot);
        return 1;
    };
    r.savestate_request_save = [](int slot) {
        g_fakes.saves.push_back(slot);
        return 1;
    };
    return r;
}

inline HostRewindNeighbours fake_rewind_row()
{
    HostRewindNeighbours r = *host_rewind_neighbours_neutral();
    r.rewind_is_open = [] { return g_fakes.rewind_open; };
    r.rewind_toggle = [] {
        ++g_fakes.rewind_toggles;
        // The open state really flips, so code that asks rewind_is_open afterwards sees the effect
        // of the toggle.
        g_fakes.rewind_open = !g_fakes.rewind_open;
    };
    return r;
}

inline HostMenuNeighbours fake_menu_row()
{
    HostMenuNeighbours r = *host_menu_neighbours_neutral();
    // The text is copied into the list, so the caller's buffer may be reused.
    r.osd_push = [](const char* text, int) { g_fakes.osd.push_back(text); };
    r.volume_adjust = [](int d) { g_fakes.volume_steps.push_back(d); };
    // Modifiers and repeat are ignored; only the key code counts. With launcher_on_f3 set, F3
    // matches both the scanlines and the launcher action, which lets a test check which of them
    // acts.
    r.keymap_match_event = [](int action, int key, int, int) {
        if (action == HOST_KEY_OPEN_LAUNCHER && g_fakes.launcher_on_f3 && key == kKeyScanlines) return 1;
        return key_for(action) == key ? 1 : 0;
    };
    r.runtime_menu_open = [] {
        // A refusal returns 0 and leaves the open flag untouched.
        if (!g_fakes.runtime_menu_allowed) return 0;
        g_fakes.runtime_menu_open = 1;
        return 1;
    };
    r.runtime_menu_is_open = [] { return g_fakes.runtime_menu_open; };
    r.runtime_menu_close = [] { g_fakes.runtime_menu_open = 0; };
    r.runtime_menu_input = [](int code, int) { g_fakes.menu_inputs.push_back(code); };
    return r;
}

inline HostGlPresentNeighbours fake_gl_row()
{
    HostGlPresentNeighbours r = *host_gl_present_neighbours_neutral();
    // Records the switch only; the strength passed with it is dropped.
    r.gl_set_scanlines = [](int on, float) { g_fakes.scanlines_set = on; };
    return r;
}

inline HostDriveNeighbours fake_drive_row()
{
    HostDriveNeighbours r = *host_drive_neighbours_neutral();
    r.disc_tray_cycle = [](int disc, int) {
        g_fakes.disc_cycles.push_back(disc);
        return g_fakes.disc_result;
    };
    return r;
}

// A pacer clock that moves only by its own sleeps.
struct NoWaitClock {
    static inline uint64_t now = 1;
    // Every reading also moves the clock by 10 microseconds, so a loop that polls the counter
    // until a deadline comes to an end.
    static uint64_t counter() { return now += 10; }
    static uint64_t frequency() { return 1000000; }
    // One millisecond is 1000 ticks at this frequency, so a sleep of 5 ms adds 5000 and returns at
    // once.
    static void sleep_ms(uint32_t ms) { now += ms * 1000ull; }
};
inline const FramePacerClock kNoWait = {NoWaitClock::counter, NoWaitClock::frequency, NoWaitClock::sleep_ms};

// Builds a key event from zeroed memory. The down flag follows from the type, so the two cannot
// disagree.
inline PsxEvent key_event(int key, uint16_t mod = 0, int repeat = 0, uint32_t type = PSX_EVENT_KEY_DOWN)
{
    PsxEvent e{};
    e.key.type = type;
    e.key.key = key;
    e.key.mod = mod;
    e.key.repeat = (uint8_t)repeat;
    e.key.down = type == PSX_EVENT_KEY_DOWN;
    return e;
}

// ASSERT in a helper only leaves the helper; the calling test goes on after a failed push.
inline void push(const PsxEvent& e) { ASSERT_EQ(psx_sdl_push_event(&e), 1); }
inline void push_key(int key, uint16_t mod = 0, int repeat = 0) { push(key_event(key, mod, repeat)); }

// A key press arriving while the caller waits in a loop; join the thread.
inline std::thread push_key_later(int key, int ms)
{
    // Key and delay are captured by value, because the thread runs on after this function has
    // returned.
    return std::thread([key, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        const PsxEvent e = key_event(key);
        psx_sdl_push_event(&e);
    });
}

// Brings up video, window, fakes, pacer and GPU in that order and takes them down with the frame
// callback first. The GPU is connected to the frame last, when everything the frame reads is in
// place.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0); // a set driver (x11 under Xvfb) is kept
        char err[256] = "";
        // A fatal failure in SetUp skips the test body, so no test runs without video.
        ASSERT_EQ(psx_sdl_video_init(err, sizeof err), 1) << err;
        window_ = psx_sdl_create_window("kelvanite test", 640, 480, PSX_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << psx_sdl_get_error();
        host_window_set(window_);
        // The fakes are cleared before the scratch path is stored, since the assignment would wipe
        // it.
        g_fakes = Fakes{};
        g_fakes.scratch = dir_.str();
        // Each row is filled before its address is handed over, here and for the rows below.
        pads_ = fake_pad_row();
        host_pad_neighbours_set(&pads_);
        window_row_ = fake_window_row();
        host_window_neighbours_set(&window_row_);
        session_ = fake_session_row();
        host_session_neighbours_set(&session_);
        savestate_ = fake_savestate_row();
        host_savestate_neighbours_set(&savestate_);
        rewind_ = fake_rewind_row();
        host_rewind_neighbours_set(&rewind_);
        menu_ = fake_menu_row();
        host_menu_neighbours_set(&menu_);
        gl_ = fake_gl_row();
        host_gl_present_neighbours_set(&gl_);
        vk_ = *host_vk_neighbours_neutral();
        host_vk_neighbours_set(&vk_);
        drive_ = fake_drive_row();
        host_drive_neighbours_set(&drive_);
        ws_ = *host_widescreen_neighbours_neutral();
        host_widescreen_neighbours_set(&ws_);
        frame_pacer_set_clock(&kNoWait);
        // These states outlive a test within one process, so pause, input, presentation, turbo and
        // video are each put back to their start.
        host_pause_reset();
        frame_input_reset();
        vblank_present_reset();
        present_session_reset();
        host_menu_exchange().on = 0;
        g_manual_turbo_latched = 0;
        video_state_reset();
        present_shot_set_folder(dir_.str().c_str());
        gpu_init();
        gpu_set_vblank_callback(sdl_vblank_present);
        // Drops events that creating the window may have queued, so a test sees only what it
        // pushes.
        psx_sdl_flush_events();
    }
    void TearDown() override
    {
        // Disconnected first, so no frame is presented while the window is being taken down.
        gpu_set_vblank_callback(nullptr);
        // The presenter goes before the window it draws to, and the host lets go of the window
        // before it is destroyed.
        sw_present_shutdown();
        host_window_set(nullptr);
        psx_sdl_destroy_window(window_);
        psx_sdl_video_quit();
        frame_pacer_set_clock(nullptr);
        // The rows are members of this fixture, so the host has to be back on its own before the
        // object dies.
        host_pad_neighbours_reset();
        host_window_neighbours_reset();
        host_session_neighbours_reset();
        host_menu_neighbours_reset();
        host_rewind_neighbours_reset();
        host_savestate_neighbours_reset();
        host_gl_present_neighbours_reset();
        host_vk_neighbours_reset();
        host_drive_neighbours_reset();
        host_widescreen_neighbours_reset();
        present_shot_set_folder(nullptr);
        host_pause_reset();
    }

    // A 320 x 240 NTSC display at VRAM (0, 0), switched on, drawing into it.
    static void display_320x240()
    {
        gpu_write_gp1(0x08000001u);
        // The horizontal range is given in video clocks: 0xC60 - 0x260 is 2560, and at 8 clocks
        // per pixel that is 320 pixels.
        gpu_write_gp1(0x06000000u | 0x260u | (0xC60u << 12));
        gpu_write_gp1(0x05000000u);
        gpu_write_gp1(0x03000000u);
        // Sets the drawing area and a zero offset. The lower right corner is inclusive, hence 319
        // and 239, with the row placed 10 bits up.
        for (uint32_t w : {0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u}) gpu_write_gp0(w);
    }

    static bool has_osd(const std::string& text)
    {
        // Looks for the complete text anywhere in the record, without regard to order or count.
        for (const std::string& s : g_fakes.osd)
            if (s == text) return true;
        return false;
    }

    // Created before SetUp and removed after TearDown, so the screenshot folder exists for the
    // whole test.
    psxtest::TempDir dir_{"psx_frame"};
    PsxSdlWindow* window_ = nullptr;
    HostPadNeighbours pads_;
    HostWindowNeighbours window_row_;
    HostSessionNeighbours session_;
    HostMenuNeighbours menu_;
    HostRewindNeighbours rewind_;
    HostSavestateNeighbours savestate_;
    HostGlPresentNeighbours gl_;
    HostVkNeighbours vk_;
    HostDriveNeighbours drive_;
    HostWidescreenNeighbours ws_;
};

}  // namespace frametest
