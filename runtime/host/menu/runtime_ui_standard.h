// The standard settings menu: a runtime-UI model built from the catalogue
// of settings items that hosts of several consoles share, chosen by a
// feature mask, with the host's own items appended. The model owns the
// built item list; only "Return to launcher" and "Quit game" need a second
// press.
#pragma once
#include <stdint.h>

#include "host/menu/runtime_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

// Feature bits, in the order the items are appended.
#define DEDUZO_RUI_STD_FULLSCREEN 0x1ull
#define DEDUZO_RUI_STD_WINDOW_SCALE 0x2ull
#define DEDUZO_RUI_STD_VIEW_MODE 0x4ull
#define DEDUZO_RUI_STD_WIDESCREEN_HUD 0x8ull
#define DEDUZO_RUI_STD_MENU_LOOK 0x80000ull // two items: dimming and opacity
#define DEDUZO_RUI_STD_INTEGER_SCALE 0x10ull
#define DEDUZO_RUI_STD_LINEAR_FILTER 0x20ull
#define DEDUZO_RUI_STD_TEXTURE_FILTER 0x40ull
#define DEDUZO_RUI_STD_FMV_FILTER 0x10000ull
#define DEDUZO_RUI_STD_RESOLUTION_SCALE 0x80ull
#define DEDUZO_RUI_STD_COLOR_CORRECTION 0x100ull
#define DEDUZO_RUI_STD_LCD_GHOSTING 0x200ull
#define DEDUZO_RUI_STD_AUDIO 0x400ull
#define DEDUZO_RUI_STD_VOLUME 0x800ull
#define DEDUZO_RUI_STD_RESUME 0x1000ull
#define DEDUZO_RUI_STD_STATE_SLOT 0x200000ull
#define DEDUZO_RUI_STD_SAVE_STATE 0x2000ull
#define DEDUZO_RUI_STD_LOAD_STATE 0x4000ull
#define DEDUZO_RUI_STD_PAUSE_IN_MENU 0x100000ull
#define DEDUZO_RUI_STD_RESET 0x8000ull
#define DEDUZO_RUI_STD_RETURN_TO_LAUNCHER 0x20000ull
#define DEDUZO_RUI_STD_QUIT 0x40000ull

typedef struct DeduzoRuntimeUiStandardConfig {
    DeduzoRuntimeUiConfig base; // items and item_count are ignored
    uint64_t features;
    uint32_t view_modes; // bit 1: the fixed wide view, bit 2: the adaptive one
    const char* view_label_native;   // null: "Native"
    const char* view_label_fixed;    // null: "16:9 fixed"
    const char* view_label_adaptive; // null: "Adaptive"
    int32_t window_scale_max, resolution_scale_max; // below 1: 8
    const DeduzoRuntimeUiItem* extra_items;         // copied after the standard ones
    uint64_t extra_count;
    int32_t state_slot_max; // below 1: 10
} DeduzoRuntimeUiStandardConfig;

// Null for a null config, an empty menu or no memory.
DeduzoRuntimeUi* deduzo_runtime_ui_create_standard(const DeduzoRuntimeUiStandardConfig* config);

#ifdef __cplusplus
}
#endif
