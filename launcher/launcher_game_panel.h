// The dashboard's game card: the cover art (the gallery of the disc's
// serial, else the box art, else the placeholder), the verdict on the
// chosen disc (status line, disc-set combo, checklist), the buttons that
// pick the media, and the notes that hold Play back (missing BIOS, job
// errors, a patch offer, the save row of other consoles).
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// Written by the dashboard each frame: the height the panel may use, and
// whether it has its column to itself.
extern float g_game_visible_h;
extern bool g_game_fill_h;

void panel_game_draw(LauncherModel* model, const LauncherTheme& th);
void draw_game_panel(LauncherModel* model, const LauncherTheme& th, bool fill);
void draw_verdict_block(LauncherModel* model, const LauncherTheme& th, float width);
// The ROM-patch choice at the top of the Mods view, for hosts that offer
// patches.
void draw_rom_patch_block(LauncherModel* model, const LauncherTheme& th);
// The status icons from the launcher's assets (the loop starts, with its
// GL context current); the release frees them and the covers.
void game_panel_load_pictures();
void game_panel_release();

// The status line's text and colour: none (text_dim), ok, warning
// (danger), failed (a fixed red) or not recognised (danger).
enum VerdictTone { kVerdictNone, kVerdictOk, kVerdictWarn, kVerdictBad, kVerdictUnknown };
struct VerdictStatus {
    const char* text;
    VerdictTone tone;
};
VerdictStatus verdict_status(const LauncherModel* model);
// The height the panel keeps below the art (texts measured by the caller),
// and the art's height from it; below 96 no art is drawn.
float game_panel_reserved_height(const LauncherModel* model, float job_message_h, float media_note_h);
float game_panel_art_height(float visible_h, float window_padding_y, float reserved);
