// The dashboard's controller panel (player tabs and one card per player:
// pad picture, pad type, input source, "Configure" and a status dot) and
// the input-source list every source combo offers: none, keyboard (and the
// mouse for player 1 when offered), the remembered and connected gamepads.
// UI thread only.
#pragma once
#include <stdint.h>

#include "launcher/launcher_gamepads.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void panel_controller_draw(LauncherModel* m, const LauncherTheme& th);
void draw_player_panel(LauncherModel* m, const LauncherTheme& th, int player, float width);
// The items of an open input-source combo.
void draw_source_selectables(LauncherModel* m, int player);

// One gamepad the source list offers.
struct LauncherSourceEntry {
    char guid[40];
    char name[64];
    uint32_t id;
    int connected;
};
constexpr int kLauncherSourceEntries = 32;

// The gamepad entries of a player's source list, in order: remembered pads
// (PlayStation profile), the player's own pad, the connected ones; a GUID
// is listed once. The count.
int launcher_source_entries(const LauncherModel* m, int player, const LauncherGamepad* pads, int pad_count,
                            LauncherSourceEntry* out);
// The item text of an entry: its name ("Controller" for an empty or
// "Gamepad" name), with " (disconnected)" when not connected.
void launcher_source_entry_text(const LauncherSourceEntry& e, char* out, int size);
// 1 when another visible player already plays on this GUID.
int launcher_source_taken(const LauncherModel* m, int player, const char* guid);

// The name of the picture a player's card shows: the profile's digital
// pad for the D-pad mode (or the keyboard on a profile without pad modes),
// its analog pad otherwise, the generic pad without an analog picture.
const char* launcher_player_picture(const LauncherModel* m, int player);
// The profile's three pad pictures as textures (the launcher's GL context
// current), and their release.
void launcher_pad_pictures_load(const LauncherModel* m);
void launcher_pad_pictures_release(void);

// Player 1's netplay seat number (1-based): the negotiated match's slot,
// else the lobby member with the player's name, else 1.
int launcher_netplay_seat(const LauncherModel* m);
// The selected dashboard tab.
int launcher_controller_tab(void);
