// The in-game menu exchange.
#include "host/menu/menu_exchange.h"

// Holds the one exchange, built on first use, and merges launcher posts into video records.
HostMenuExchange& host_menu_exchange()
{
    static HostMenuExchange s_exchange;
    return s_exchange;
}

PsxHostVideoSettings host_launcher_video(const PsxHostVideoSettings& current, const HostLauncherVideoPost& post)
{
    PsxHostVideoSettings v = current;
    // With full screen asked for, current mode 2 stays 2 and 0 becomes 1.
    v.fullscreen = post.fullscreen_on ? (current.fullscreen ? current.fullscreen : 1) : 0;
    v.frame_generation = post.frame_generation;
    v.renderer = post.renderer;
    v.render_thread = post.render_thread;
    v.present_thread = post.present_thread;
    return v;
}
