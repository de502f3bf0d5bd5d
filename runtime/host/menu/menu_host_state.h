// What the menu host keeps beside the in-game menu exchange: the attached
// provider, the texts set at attach and whether the renderer rescales live.
#pragma once
#include <atomic>
#include <string>

#include "psx_menu_host.h"

struct MenuHostState {
    const PsxMenuProvider* ovl = nullptr; // emulation thread
    int default_selection = 0;
    std::string name, keybinds, config, assets; // set once at attach
    std::atomic<int> live_capable{0};
};

MenuHostState& menu_host_state();
void menu_host_state_reset();
void menu_host_table_set_attach(const char* assets, int default_selection);
