// The exchange behind the in-game menu host table, shared by its units.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/menu_host.h"

struct MenuHostExchange {
    std::mutex mu; // g_ovl_mu
    // under mu
    PsxHostVideoSettings video_current{};
    PsxHostVideoSettings video_boot{};
    bool netplay = false;
    PsxHostVideoSettings video_post{};
    bool video_pending = false;
    DeduzoLauncherCSettings ls_post{};
    bool ls_pending = false;
    std::vector<MenuModPost> mod_posts;
    // atomic exchanges
    std::atomic<int> exit{0};
    std::atomic<int> reload_binds{0};
    std::atomic<int> pause_wanted{0};
    std::atomic<int> disc_req{0};
    // whether the renderer can change its internal resolution live
    std::atomic<int> live_capable{0};
    // emulation thread
    const PsxMenuProvider* ovl = nullptr;
    bool on = false;
    bool pause_held = false;
    int default_selection = 0;
    // set once at attach
    std::string name, argv0, keybinds, config, assets;
};

MenuHostExchange& menu_host_exchange();
// The host table's assets folder and default-selection flag (attach).
void menu_host_table_set_attach(const char* assets, int default_selection);
// Restart bits of a requested record; takes the exchange mutex.
uint32_t menu_host_restart_bits(const PsxHostVideoSettings& requested);
