// What the in-game menu posts to the emulation thread and reads back: the
// attached provider's open state, a disc request, the pause it wants, video
// and launcher-settings posts, mod-option posts, a bindings reload, an exit
// request, and the snapshots of the video settings. The menu's callbacks
// write under the mutex or by atomic exchange and return at once; the
// host pause service applies the posts between frames.
#pragma once
#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/video/video_state.h"

// The provider operations the service uses (user pointer first).
struct HostMenuProviderOps {
    void* user = nullptr;
    int (*is_open)(void* user) = nullptr;
    void (*set_open)(void* user, int open) = nullptr;
};

// The five video fields a posted launcher-settings record carries.
struct HostLauncherVideoPost {
    int32_t fullscreen_on = 0;
    int32_t frame_generation = 0;
    int32_t renderer = 0;
    int32_t render_thread = 0;
    int32_t present_thread = 0;
};

struct HostModPost {
    std::string package, feature, option, value; // no option: enable when value is "true"
};

// Exit requests: 2 back to the front end, 3 relaunch, other non-zero quit.
enum { HOST_MENU_EXIT_NONE = 0, HOST_MENU_EXIT_FRONTEND = 2, HOST_MENU_EXIT_RELAUNCH = 3 };

struct HostMenuExchange {
    std::atomic<int> on{0};
    HostMenuProviderOps provider;
    std::mutex mu;
    std::atomic<int> disc_req{0};
    std::atomic<int> pause_wanted{0};
    int pause_held = 0;
    int pause_tried = 0;
    bool video_pending = false;
    PsxHostVideoSettings video_post{};
    bool ls_pending = false;
    HostLauncherVideoPost ls_post{};
    std::vector<HostModPost> mod_posts;
    std::atomic<int> reload_binds{0};
    std::atomic<int> exit{0};
    std::string argv0;
    // snapshots the menu reads (under mu)
    PsxHostVideoSettings video_current{};
    PsxHostVideoSettings video_boot{};
    int netplay = 0;
};

HostMenuExchange& host_menu_exchange();

// The video record a launcher-settings post asks for: the current one with
// its five fields replaced (fullscreen on keeps the current mode, or 1).
PsxHostVideoSettings host_launcher_video(const PsxHostVideoSettings& current, const HostLauncherVideoPost& post);
