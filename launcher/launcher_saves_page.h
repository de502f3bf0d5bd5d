// The dashboard's saves page: for a memory-card profile one card per slot
// (icon, enable switch, card file name, used blocks and a 15-block strip,
// Browse and New), in a grid that holds the quick-mods card too when the
// host asks for it; for
// cartridge profiles the battery-save row. The pick completions store the
// chosen card in the model, which inspects it.
#pragma once
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"
#include "launcher/launcher_widgets.h"

// Set by the dashboard just before it draws the page in its right-hand
// column: the cards then fill the column's height. Cleared by every draw.
extern bool g_save_fill_h;
// The memory-card icon (id 0: an empty box of the icon's size).
extern LauncherPicture g_memcard;

struct SaveGridLayout {
    int columns;
    float card_w;
};
// Columns of 300-wide cards with gap between them, 1..total; a single
// column is min(available, 300) wide.
SaveGridLayout save_grid_layout(float avail_w, float gap, int total);
// Memory-card cards of a profile slot count: 1 or 2 as given, else 2.
int save_memcard_slots(int profile_slots);
// The card icon's box (width x height) in the normal layout, or in fill
// mode from the card's available width and remaining height.
ImVec2 memcard_icon_box(bool fill, float avail_w, float remaining_h);
// The page's pictures (the card icon), loaded with the launcher's context
// current and freed before it goes.
void saves_page_load_pictures();
void saves_page_free_pictures();
// Used blocks of a mask (bit i: block i+1), of the 15 there are.
int memcard_used_count(uint16_t mask);
// The card's shown name: the path's file name (at most 39 bytes), else
// "Memory Card <slot + 1>".
std::string memcard_card_name(const char* path, int slot);

// The pick completions; a null path (cancelled) changes nothing.
void memcard_browse_done(LauncherModel* model, int slot, const char* path);
void memcard_new_done(LauncherModel* model, int slot, const char* path);

void panel_save_draw(LauncherModel* model, const LauncherTheme& theme);
void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int slot);
