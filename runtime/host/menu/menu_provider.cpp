// The built-in in-game menu provider (see menu_provider.h).
#include "host/menu/menu_provider.h"

#include <float.h>
#include <stdio.h>
#include <string.h>

#include "host/input/frame_input.h"
#include "host/menu/runtime_ui_imgui.h"
#include "host/menu/runtime_ui_standard.h"
#include "imgui.h"
#include "backends/imgui_impl_opengl3.h"
#include "platform/psx_clock.h"
#include "platform/psx_sdl_events.h"

namespace {

// The entries the standard menu supplies itself. The callbacks below recognise them by key, as
// they do the extra items.
constexpr uint64_t kFeatures = DEDUZO_RUI_STD_FULLSCREEN | DEDUZO_RUI_STD_RESUME | DEDUZO_RUI_STD_RETURN_TO_LAUNCHER |
                               DEDUZO_RUI_STD_QUIT | DEDUZO_RUI_STD_PAUSE_IN_MENU;

// The order matters: attach writes the disc count into entry 1 and passes either the first entry
// alone or all three, so the render thread must stay first and the disc pair last.
DeduzoRuntimeUiItem g_extra[] = {
    {"graphics.render_thread", "Graphics", "Render thread", "Use a second CPU thread; restarts when this menu closes.",
     DEDUZO_RUI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"media.disc", "Disc", "Selected disc", "Choose a disc, then Insert disc and resume.", DEDUZO_RUI_INTEGER, 1, 1, 1,
     nullptr, 0, nullptr},
    {"media.insert", "Disc", "Insert disc and resume", "Change the disc while the game keeps running.",
     DEDUZO_RUI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// State of the one provider, guarded by rui_psx::lock(). Model callbacks run while that lock is
// held, so they must use this state directly and not lock again.
struct Provider {
    DeduzoRuntimeUi* model = nullptr;
    const PsxMenuHost* host = nullptr;
    // Working copy, read from the host at each opening, edited by set_value and sent back whole by
    // apply_video.
    PsxHostVideoSettings video{};
    // The model's configuration points at this buffer, and on_visibility rewrites it in place.
    char subtitle[96] = {};
    // True only while a pause the host granted to this menu is outstanding, so closing never
    // releases a pause it didn't take.
    bool paused_by_menu = false;
    // The result of the last accepted video change; not zero means that closing the menu asks for
    // a quick restart.
    uint32_t restart_bits = 0;
    int selected_disc = 1;
    int pause_in_menu = 1;
    uint32_t held = 0; // gamepad buttons, a bit per button number
    const char* set_status = nullptr; // said by a setting, shown over the model's "Saved"
    ImGuiContext* imgui = nullptr;
    bool gl_ready = false;
    // Counter value of the previous drawn frame; 0 means there is none yet.
    uint64_t last_counter = 0;
};
Provider s_p;

bool is(const DeduzoRuntimeUiItem* item, const char* key) { return item && item->key && strcmp(item->key, key) == 0; }

// Gives 0 without a host or without the callback, which disables the disc items.
int disc_count() { return s_p.host && s_p.host->disc_count ? s_p.host->disc_count() : 0; }

void status(const char* text) { deduzo_runtime_ui_set_status(s_p.model, text); }

void exit_request(int code)
{
    if (s_p.host && s_p.host->request_exit) s_p.host->request_exit(code);
}

// Opening refreshes everything the menu shows and takes the pause; closing gives the pause back
// and then posts a restart that a setting asked for.
void on_visibility(void*, int open)
{
    const PsxMenuHost* h = s_p.host;
    if (!h) return;
    if (open) {
        deduzo_runtime_ui_enter_section(s_p.model, 0);
        deduzo_runtime_ui_leave_section(s_p.model);
        if (h->video_get) h->video_get(&s_p.video);
        s_p.restart_bits = 0;
        const int mounted = h->disc_mounted ? h->disc_mounted() : 0;
        // With no disc reported as mounted the choice falls back to 1, the lowest number set_value
        // accepts.
        s_p.selected_disc = mounted > 0 ? mounted : 1;
        if (disc_count() > 1)
            snprintf(s_p.subtitle, sizeof s_p.subtitle, "Mounted: Disc %d", mounted > 0 ? mounted : 0);
        else
            s_p.subtitle[0] = 0;
        s_p.paused_by_menu = false;
        if (s_p.pause_in_menu && h->set_paused) {
            // The host may refuse the pause by returning 0. The flag then stays false and the menu
            // tells the player that the game goes on.
            if (h->set_paused(1))
                s_p.paused_by_menu = true;
            else
                status("Online: the game keeps running");
        }
        return;
    }
    if (s_p.paused_by_menu) {
        if (h->set_paused) h->set_paused(0);
        s_p.paused_by_menu = false;
    }
    if (s_p.restart_bits) {
        // Cleared before the request, so one set of changes leads to one restart.
        s_p.restart_bits = 0;
        exit_request(2); // a quick restart
    }
}

// Items outside "media." are always enabled. The disc items need at least two discs and no netplay
// session.
int is_enabled(void*, const DeduzoRuntimeUiItem* item)
{
    if (!item || !item->key || strncmp(item->key, "media.", 6) != 0) return 1;
    const PsxMenuHost* h = s_p.host;
    return h && disc_count() >= 2 && !(h->netplay_active && h->netplay_active());
}

// Answers from the provider's own copies, not from the host. An unknown key returns 0 and leaves
// the output untouched.
int get_value(void*, const DeduzoRuntimeUiItem* item, int32_t* out)
{
    if (is(item, "display.fullscreen")) *out = s_p.video.fullscreen;
    else if (is(item, "graphics.render_thread")) *out = s_p.video.render_thread;
    else if (is(item, "system.pause_in_menu")) *out = s_p.pause_in_menu;
    else if (is(item, "media.disc")) *out = s_p.selected_disc;
    else return 0;
    return 1;
}

void apply_video()
{
    const PsxMenuHost* h = s_p.host;
    if (!h || !h->video_apply) return;
    const int r = h->video_apply(&s_p.video);
    // A negative result means the change has to wait. Restart bits from an earlier change are
    // kept.
    if (r < 0) {
        s_p.set_status = "Applies after the match";
        return;
    }
    // Replaces the bits and doesn't add to them: a result of 4 followed by 0 leaves no restart
    // pending.
    s_p.restart_bits = uint32_t(r) & 7u;
    if (s_p.restart_bits) s_p.set_status = "Applies with a quick restart when you close the menu";
}

// The model says "Saved" after every stored value; what the setting said
// about when it applies matters more.
void on_changed(void*)
{
    if (s_p.set_status) status(s_p.set_status);
    s_p.set_status = nullptr;
}

// Returns 1 when the value was taken and 0 when it was refused. A text left in set_status is shown
// later by on_changed.
int set_value(void*, const DeduzoRuntimeUiItem* item, int32_t value)
{
    const PsxMenuHost* h = s_p.host;
    // Dropped first, so a message from an earlier setting can't appear beside this one.
    s_p.set_status = nullptr;
    if (is(item, "display.fullscreen") || is(item, "graphics.render_thread")) {
        if (is(item, "display.fullscreen"))
            s_p.video.fullscreen = value;
        else
            s_p.video.render_thread = value ? 1 : 0;
        apply_video();
        return 1;
    }
    if (is(item, "system.pause_in_menu")) {
        s_p.pause_in_menu = value ? 1 : 0;
        const bool open = deduzo_runtime_ui_is_open(s_p.model) != 0;
        // The option acts at once while the menu is open: turning it on takes the pause, turning
        // it off releases one the menu holds.
        if (s_p.pause_in_menu && open && !s_p.paused_by_menu && h && h->set_paused) {
            s_p.paused_by_menu = h->set_paused(1) != 0;
        } else if (!s_p.pause_in_menu && s_p.paused_by_menu && h && h->set_paused) {
            h->set_paused(0);
            s_p.paused_by_menu = false;
        }
        return 1;
    }
    if (is(item, "media.disc")) {
        // Discs count from 1. With two discs, 1 and 2 are accepted while 0 and 3 are refused.
        if (!h || !h->disc_count || value < 1 || value > h->disc_count()) return 0;
        // Only notes the choice; the disc is changed when media.insert is activated.
        s_p.selected_disc = value;
        return 1;
    }
    return 0;
}

int activate(void*, const DeduzoRuntimeUiItem* item)
{
    if (!s_p.host) return 0;
    if (is(item, "system.resume")) {
        deduzo_runtime_ui_close(s_p.model);
    } else if (is(item, "system.return_to_launcher")) {
        // The menu closes before the request, so a restart asked for by closing is posted ahead of
        // the return to the launcher.
        deduzo_runtime_ui_close(s_p.model);
        exit_request(1);
    } else if (is(item, "system.quit")) {
        deduzo_runtime_ui_close(s_p.model);
        exit_request(0);
    } else if (is(item, "media.insert")) {
        // A missing callback counts as -1 and ends in the general failure text. The menu closes
        // only on 0, so the player can choose again after a refusal.
        const int r = s_p.host->disc_insert ? s_p.host->disc_insert(s_p.selected_disc) : -1;
        if (r == 0)
            deduzo_runtime_ui_close(s_p.model);
        else if (r == 3)
            status("Disc changes are unavailable in this game mode.");
        else
            status("That disc could not be inserted.");
    }
    return 0;
}

// Checks the host table, then builds a fresh model around the callbacks above. Returns 0 when it
// refuses or the model can't be created.
int attach(void*, PsxSdlWindow*, void*, const PsxMenuHost* host)
{
    std::lock_guard<std::mutex> g(rui_psx::lock());
    // The version is tested before other fields are read, because their layout depends on it.
    if (!host || host->version != PSX_MENU_HOST_VERSION) return 0;
    // When picked by default, the provider is only offered for games with two or more discs.
    if (host->default_selection && !(host->disc_count && host->disc_count() >= 2)) return 0;
    s_p.host = host;
    // Attaching again replaces the earlier model, which would otherwise be leaked.
    deduzo_runtime_ui_destroy(s_p.model);
    s_p.model = nullptr;
    const int count = host->disc_count ? host->disc_count() : 0;
    // Kept at 1 or more so that the range never ends below its minimum of 1.
    g_extra[1].max = count >= 1 ? count : 1;
    DeduzoRuntimeUiStandardConfig c{};
    c.base.title = "Game menu";
    c.base.subtitle = s_p.subtitle;
    c.base.get_value = get_value;
    c.base.set_value = set_value;
    c.base.activate = activate;
    c.base.is_enabled = is_enabled;
    c.base.on_visibility = on_visibility;
    c.base.on_changed = on_changed;
    c.base.platform = "psx";
    c.base.accept_hint = "Enter / Cross";
    c.base.back_hint = "Esc / Circle";
    c.features = kFeatures;
    c.extra_items = g_extra;
    // With four discs all three extra items appear and the disc range is 1 to 4; with one disc
    // only the render thread item is passed.
    c.extra_count = count >= 2 ? 3 : 1;
    s_p.model = deduzo_runtime_ui_create_standard(&c);
    if (!s_p.model) {
        s_p.host = nullptr;
        return 0;
    }
    return 1;
}

int is_open(void*)
{
    std::lock_guard<std::mutex> g(rui_psx::lock());
    return s_p.model && deduzo_runtime_ui_is_open(s_p.model) ? 1 : 0;
}

void set_open(void*, int open)
{
    std::lock_guard<std::mutex> g(rui_psx::lock());
    if (open)
        deduzo_runtime_ui_open(s_p.model);
    else
        deduzo_runtime_ui_close(s_p.model);
}

int event(void*, const PsxEvent* e) { return rui_psx::sdl_event(e); }
void draw(void*, int w, int h) { rui_psx::draw(w, h); }

// Order matters: release_gl takes the same non-recursive lock, so it must finish before the guard
// below. The model is closed while the host is still set, because on_visibility does nothing
// without one and a held pause would remain.
void detach(void*)
{
    rui_psx::release_gl();
    std::lock_guard<std::mutex> g(rui_psx::lock());
    deduzo_runtime_ui_close(s_p.model);
    deduzo_runtime_ui_destroy(s_p.model);
    s_p.model = nullptr;
    s_p.host = nullptr;
}

// The user pointer is null because all state lives in s_p; the callbacks ignore that argument.
const PsxMenuProvider g_provider = {PSX_MENU_PROVIDER_VERSION, "vuzave-va", nullptr, attach, event, is_open,
                                    set_open,                  draw,        detach};

bool ctrl_held(uint16_t mod) { return (mod & PSX_KMOD_CTRL) != 0; }

// Valid for 0 to 31 only; sdl_event tests the upper end before using a button number from an
// event.
constexpr uint32_t bit(int b) { return 1u << b; }

// Gives -1 for keys without a menu meaning. sdl_event still claims those while the menu is open.
int key_input(int key)
{
    switch (key) {
    case PSX_KEY_ESCAPE:
    case PSX_KEY_BACKSPACE: return DEDUZO_RUI_IN_BACK;
    case PSX_KEY_RETURN:
    case PSX_KEY_SPACE:
    case PSX_KEY_KP_ENTER: return DEDUZO_RUI_IN_ACCEPT;
    case PSX_KEY_UP: return DEDUZO_RUI_IN_UP;
    case PSX_KEY_DOWN: return DEDUZO_RUI_IN_DOWN;
    case PSX_KEY_LEFT: return DEDUZO_RUI_IN_LEFT;
    case PSX_KEY_RIGHT: return DEDUZO_RUI_IN_RIGHT;
    default: return -1;
    }
}

int button_input(int button)
{
    switch (button) {
    case PAD_SOUTH: return DEDUZO_RUI_IN_ACCEPT;
    case PAD_EAST: return DEDUZO_RUI_IN_BACK;
    case PAD_DPAD_UP: return DEDUZO_RUI_IN_UP;
    case PAD_DPAD_DOWN: return DEDUZO_RUI_IN_DOWN;
    case PAD_DPAD_LEFT: return DEDUZO_RUI_IN_LEFT;
    case PAD_DPAD_RIGHT: return DEDUZO_RUI_IN_RIGHT;
    default: return -1;
    }
}

} // namespace

namespace rui_psx {

// The mutex is not recursive: input() expects it to be held, while sdl_event, draw and release_gl
// take it themselves.
std::mutex& lock()
{
    static std::mutex m;
    return m;
}

DeduzoRuntimeUi* model() { return s_p.model; }

// A toggle works whether the menu is open or not; other kinds go to the model as a fresh press.
void input(int kind)
{
    if (!s_p.model) return;
    if (kind == DEDUZO_RUI_IN_TOGGLE) {
        if (deduzo_runtime_ui_is_open(s_p.model))
            deduzo_runtime_ui_close(s_p.model);
        else
            deduzo_runtime_ui_open(s_p.model);
        return;
    }
    deduzo_runtime_ui_handle_input(s_p.model, uint32_t(kind), 1, 0);
}

// Returns 1 for an event the menu claims and 0 for one it leaves alone. While the menu is closed,
// only the opening key or chord is claimed.
int sdl_event(const PsxEvent* e)
{
    std::lock_guard<std::mutex> g(lock());
    if (!e || !s_p.model) return 0;
    const bool open = deduzo_runtime_ui_is_open(s_p.model) != 0;
    switch (e->type) {
    case PSX_EVENT_KEY_DOWN: {
        const PsxKeyboardEvent& k = e->key;
        // Repeats are left out, so holding the key doesn't flip the menu open and shut.
        if (!k.repeat && (k.key == PSX_KEY_F10 || (k.key == PSX_KEY_L && ctrl_held(k.mod)))) {
            input(DEDUZO_RUI_IN_TOGGLE);
            return 1;
        }
        if (!open) return 0;
        const int in = key_input(k.key);
        if (in >= 0) deduzo_runtime_ui_handle_input(s_p.model, uint32_t(in), 1, k.repeat);
        return 1;
    }
    case PSX_EVENT_GAMEPAD_BUTTON_DOWN:
    case PSX_EVENT_GAMEPAD_BUTTON_UP: {
        const int b = e->gbutton.button;
        const uint32_t before = s_p.held;
        const bool down = e->type == PSX_EVENT_GAMEPAD_BUTTON_DOWN;
        // Tracked even while the menu is closed, since the opening chord is read from it. Buttons
        // 4 and 7 held together give 0x90.
        if (b < 32) s_p.held = down ? s_p.held | bit(b) : s_p.held & ~bit(b);
        const uint32_t chord = bit(PAD_BACK) | bit(PAD_LEFT_STICK);
        // Fires only on the press that completes the chord. A third button pressed while both are
        // held finds the chord already in the earlier state and doesn't toggle again.
        if (down && (s_p.held & chord) == chord && (before & chord) != chord) {
            input(DEDUZO_RUI_IN_TOGGLE);
            return 1;
        }
        if (!open) return 0;
        if (down) {
            const int in = button_input(b);
            if (in >= 0) deduzo_runtime_ui_handle_input(s_p.model, uint32_t(in), 1, 0);
        }
        return 1;
    }
    case PSX_EVENT_KEY_UP:
    case PSX_EVENT_TEXT_INPUT:
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
    case PSX_EVENT_MOUSE_BUTTON_UP:
    case PSX_EVENT_MOUSE_WHEEL:
    case PSX_EVENT_GAMEPAD_AXIS_MOTION: return open ? 1 : 0;
    default: return 0;
    }
}

// Creates the context and the OpenGL backend on first use and draws one frame, so it has to run
// with the presenter's OpenGL context current.
void draw(int width, int height)
{
    std::lock_guard<std::mutex> g(lock());
    if (!s_p.model || !deduzo_runtime_ui_is_open(s_p.model) || width <= 0 || height <= 0) return;
    // Remembered so that other Dear ImGui users get their own context back on both ways out.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (!s_p.imgui) {
        s_p.imgui = ImGui::CreateContext();
        ImGui::SetCurrentContext(s_p.imgui);
        // Stops Dear ImGui from writing its layout file.
        ImGui::GetIO().IniFilename = nullptr;
    }
    ImGui::SetCurrentContext(s_p.imgui);
    if (!s_p.gl_ready) {
        // On failure gl_ready stays false, so the next draw tries again with the same context.
        if (!ImGui_ImplOpenGL3_Init("#version 330")) {
            ImGui::SetCurrentContext(previous);
            return;
        }
        s_p.gl_ready = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // no pointer reaches the menu
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    const uint64_t now = psx_perf_counter();
    // The first frame, or a counter that didn't advance, uses 1/60 second, because Dear ImGui
    // needs a positive step. Otherwise 16000 ticks at 1000000 per second give 0.016.
    io.DeltaTime = s_p.last_counter && now > s_p.last_counter
                       ? float(double(now - s_p.last_counter) / double(psx_perf_frequency()))
                       : 1.0f / 60.0f;
    s_p.last_counter = now;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    deduzo_runtime_ui_render_imgui(s_p.model);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
}

// Does nothing if no frame was ever drawn. Afterwards the next draw builds everything again.
void release_gl()
{
    std::lock_guard<std::mutex> g(lock());
    if (!s_p.imgui) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(s_p.imgui);
    // The backend keeps its data in the current context, so it is shut down before that context is
    // destroyed.
    if (s_p.gl_ready) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(s_p.imgui);
    // If the menu's own context was current on entry it no longer exists, so none is made current.
    ImGui::SetCurrentContext(previous == s_p.imgui ? nullptr : previous);
    s_p.imgui = nullptr;
    s_p.gl_ready = false;
    s_p.last_counter = 0;
}

} // namespace rui_psx

extern "C" const PsxMenuProvider* deduzo_ui_psx_menu_provider(void) { return &g_provider; }

extern "C" void deduzo_ui_psx_menu_input(int kind)
{
    // Needed because input() works on the model without locking.
    std::lock_guard<std::mutex> g(rui_psx::lock());
    rui_psx::input(kind);
}
