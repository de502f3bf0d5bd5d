// The launcher's netplay pages over the host's netplay service table: the
// mode page (view 8), the lobby list (view 3), the lobby room (view 7)
// with its match settings, mods and footer, and the modals every netplay
// page can raise. They show only while the model has an enabled service;
// this program's host supplies none.
#pragma once

#include "imgui.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"
#include "launcher/netplay_lobby.h"

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme);
// Each frame, before the views: into the lobby room (view 7) while the
// service says the player is in a room, back to the lobby list (view 3),
// restarting it, once the room is left.
void np_follow_lobby_view(LauncherModel* model);
void draw_netplay(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby_footer(LauncherModel* model, const LauncherTheme& theme, ImVec2 origin, float width);
// The lobby list's footer: host, network settings, refresh, and Join
// Direct (LAN) or automatch (online); a menu below 708 wide.
void draw_netplay_footer(LauncherModel* model, const LauncherTheme& theme, float x0, float y1, float width);
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_automatch_modal(LauncherModel* model, const LauncherTheme& theme);
// The right-click menu of the item drawn just before it (online mode only).
void np_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id, const char* name,
                    const char* message_id);
// PLAY in the room: settles delay and prediction, then asks the service to
// start the match.
void lobby_start_match(LauncherModel* model, const LobbySnapshot& snapshot);
// Join (the Join button or a double click on the row): only with a disc
// fit for netplay, else the disc's note.
void lobby_join_row(LauncherModel* model, int index);
// The player's own copy of the game, through the game-media picker.
void lobby_pick_game_rom(LauncherModel* model);
// Why the host's PLAY is disabled (null when it is enabled).
const char* lobby_play_blocker(const LobbySnapshot& snapshot);
