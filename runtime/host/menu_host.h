// The in-game menu host table: the one PsxMenuHost instance handed to the
// menu provider when it attaches, its callbacks, the exchange they post
// into, the attach step, the input and draw forwarding to the provider, the
// disc-change hook that remembers the inserted disc, and the menu's status
// members for the inspection server.
//
// A callback never acts on the machine: it posts under the exchange mutex
// or by an atomic exchange and returns. The host pause service, on the
// emulation thread, takes the posts with the menu_host_take_* calls below
// and carries them out. The exchange mutex is always taken before the
// renderer's applied-resolution lock, never after it.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "psx_menu_host.h"

struct MenuModPost {
    std::string package, feature, option, value; // empty option: enable when value is "true"
};

// What one service run takes, leaving the exchange empty.
struct MenuHostPosts {
    bool video = false;
    PsxHostVideoSettings video_post{};
    bool launcher = false;
    DeduzoLauncherCSettings launcher_post{};
    std::vector<MenuModPost> mods;
};

// Exit requests as stored: 0 none, 1 quit, 2 back to the launcher, 3 relaunch.
enum { MENU_EXIT_NONE = 0, MENU_EXIT_QUIT = 1, MENU_EXIT_LAUNCHER = 2, MENU_EXIT_RELAUNCH = 3 };

// The host's table (version 1; the last two fields are set at attach).
const PsxMenuHost* menu_host_table(void);

// Attaches the in-game menu once per run (emulation thread).
void deduzo_overlay_setup(const char* argv0);

// Forwarding to the attached provider.
int ovl_sink(const union SDL_Event* event, void* context);
void ovl_draw(int width, int height, void* context);

// Status members for the inspection server (no braces); the length written.
int psx_debug_menu_host_json(char* buffer, int size);

// Registers the disc-change hook with the disc tray for a session that
// runs disc `disc` from `path` and keeps its settings in `settings_path`.
void menu_host_register_disc_hook(int disc, const char* path, const char* settings_path);
// The hook itself (context: the session record registered above).
void menu_host_disc_changed(void* context, int disc, const char* path);

// ---- the host pause service's side (emulation thread) ----
bool menu_host_attached(void);
// The attached provider's open state and its set_open (no-ops without).
int menu_host_provider_open(void);
void menu_host_provider_set_open(int open);
// Refreshes the snapshots the menu reads.
void menu_host_publish(const PsxHostVideoSettings& current, const PsxHostVideoSettings& boot, bool netplay);
int menu_host_take_disc_request(void);
int menu_host_pause_wanted(void);
void menu_host_clear_pause_wish(void);
bool menu_host_pause_held(void);
void menu_host_set_pause_held(bool held);
MenuHostPosts menu_host_take_posts(void);
bool menu_host_take_reload_bindings(void);
int menu_host_take_exit(void);
const std::string& menu_host_argv0(void);
// The video record a launcher-settings post asks for, from the current one.
PsxHostVideoSettings menu_host_launcher_video(const PsxHostVideoSettings& current,
                                              const DeduzoLauncherCSettings& block);

// Forgets the attach, every post and the snapshots (tests, a new session).
void menu_host_reset(void);
