// The netplay modals the frame's modal pass draws between the pages' own:
// the lobby server's address, the password prompt of a locked lobby,
// joining a LAN or Direct IP lobby by address, and the list of ignored and
// blocked players. Each follows its model flag; nothing without a service.
#pragma once

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_netplay_network_settings_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_join_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_join_direct_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_moderation_modal(LauncherModel* model, const LauncherTheme& theme);
// Whether "Join Direct" may run: a host and a port of digits in 1..65535.
bool np_join_direct_allowed(const LauncherModel* model);
