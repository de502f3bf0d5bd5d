// The fallback game menu (see fallback_menu.h).
#include "host/menu/fallback_menu.h"

#include <stdio.h>
#include <string.h>

#include "host/drive/disc_tray.h"
#include "host/menu/runtime_menu.h"

namespace {

// Builds a menu model over this item table and answers its callbacks from s_menu. Opening the menu
// sets the selection and subtitle from the drive, changing the disc item moves the selection, and
// Insert hands that selection to the disc tray. A successful change closes the menu; a failed one
// leaves it open with a status text. The table is writable because init stores the disc count in
// its first item.
DeduzoRuntimeUiItem s_items[] = {
    {"media.disc", "Disc", "Selected disc", "Choose a disc, then select Insert disc and resume.", DEDUZO_RUI_INTEGER,
     1, 1, 1, nullptr, 0, nullptr},
    {"media.insert", "Disc", "Insert disc and resume", "Change the disc while keeping your game running.",
     DEDUZO_RUI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"system.resume", "Game", "Resume", "Return to your game without changing discs.", DEDUZO_RUI_ACTION, 0, 0, 0,
     nullptr, 0, nullptr},
};

struct FallbackMenu {
    // Created by init and destroyed by shutdown; null while there are fewer than two discs.
    DeduzoRuntimeUi* model = nullptr;
    int selected = 0;
    // Given to the menu's configuration by address and rewritten in place by show_mounted.
    char subtitle[64] = {};
};
FallbackMenu s_menu;

// The prefix covers the disc choice and the insert action, but not "system.resume".
bool media(const DeduzoRuntimeUiItem* item) { return item && item->key && strncmp(item->key, "media.", 6) == 0; }
bool netplay() { return psx_disc_tray_netplay() != 0; }

void show_mounted(int disc)
{
    if (disc > 0)
        snprintf(s_menu.subtitle, sizeof s_menu.subtitle, "Mounted: Disc %d", disc);
    else
        snprintf(s_menu.subtitle, sizeof s_menu.subtitle, "No disc inserted");
}

int get_value(void*, const DeduzoRuntimeUiItem*, int32_t* out)
{
    *out = s_menu.selected;
    return 1;
}

int set_value(void*, const DeduzoRuntimeUiItem*, int32_t value)
{
    // Goes through the public function, so its range, open-menu and netplay rules hold here too.
    return psx_runtime_menu_select_disc(value);
}

int is_enabled(void*, const DeduzoRuntimeUiItem* item)
{
    // Resume stays enabled even when discs cannot be changed, so the player can leave the menu.
    if (!media(item)) return 1;
    return psx_disc_tray_disc_count() >= 2 && !netplay();
}

int activate(void*, const DeduzoRuntimeUiItem* item)
{
    if (item && item->key && strcmp(item->key, "media.insert") == 0)
        psx_runtime_menu_insert();
    else
        psx_runtime_menu_close();
    return 0;
}

// The runtime menu opens the model; the subtitle and the selection follow
// the drive at that moment.
void on_visibility(void*, int open)
{
    if (!open) return;
    const int mounted = psx_disc_tray_mounted_disc();
    // With no disc mounted the selection falls back to 1, the lowest value the item allows.
    s_menu.selected = mounted > 0 ? mounted : 1;
    show_mounted(mounted);
}

} // namespace

extern "C" {

void psx_runtime_menu_init(void)
{
    // Makes a repeated init start from a destroyed model and a cleared selection.
    psx_runtime_menu_shutdown();
    psx_runtime_menu_set_fallback_enabled(1);
    const int count = psx_disc_tray_disc_count();
    if (count < 2) return;
    // With three discs the item's range becomes 1 to 3.
    s_items[0].max = count;
    DeduzoRuntimeUiConfig c{};
    c.title = "Game menu";
    c.subtitle = s_menu.subtitle;
    c.items = s_items;
    c.item_count = sizeof s_items / sizeof s_items[0];
    c.get_value = get_value;
    c.set_value = set_value;
    c.activate = activate;
    c.is_enabled = is_enabled;
    c.on_visibility = on_visibility;
    c.platform = "psx";
    c.accept_hint = "Enter / Cross";
    c.back_hint = "Esc / Circle";
    s_menu.model = deduzo_runtime_ui_create(&c);
    psx_runtime_menu_set_model(s_menu.model);
}

int psx_runtime_menu_select_disc(int n)
{
    // A number out of range is refused, not clamped, and the old selection stays.
    if (!psx_runtime_menu_is_open() || n < 1 || n > psx_disc_tray_disc_count() || netplay()) return 0;
    s_menu.selected = n;
    return 1;
}

int psx_runtime_menu_insert(void)
{
    if (!s_menu.model || !psx_runtime_menu_is_open()) return 0;
    const int r = psx_disc_tray_cycle(s_menu.selected, DISC_TRAY_FROM_MENU);
    if (r == DISC_TRAY_OK) {
        psx_runtime_menu_close();
        return 1;
    }
    // A failed change can leave the drive empty, and the subtitle must then stop naming the old
    // disc.
    if (psx_disc_tray_mounted_disc() == 0) show_mounted(0);
    deduzo_runtime_ui_set_status(s_menu.model, r == DISC_TRAY_OPEN_FAILED
                                                   ? "Could not open that disc. Check its image files and try again."
                                                   : "Disc changes are unavailable in this game mode.");
    return 0;
}

int psx_runtime_menu_selected_disc(void) { return s_menu.selected; }

void psx_runtime_menu_shutdown(void)
{
    // Detached before it is destroyed, so the runtime menu does not keep a dangling pointer. A
    // model that someone else installed in the meantime is left in place.
    if (s_menu.model && psx_runtime_menu_model() == s_menu.model) psx_runtime_menu_set_model(nullptr);
    deduzo_runtime_ui_destroy(s_menu.model);
    s_menu = FallbackMenu{};
}

} // extern "C"
