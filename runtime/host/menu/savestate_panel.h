// The save-state slot panel: the 640 x 480 picture shown while the player
// picks one of the 12 save-state slots, three cards at a time with each
// slot's thumbnail and file date, and a footer with the controls. The
// frame loop owns the panel's behaviour and tells it only whether it is
// open and which slot is selected; the panel repaints only when something
// changed. Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SAVESTATE_PANEL_W = 640, SAVESTATE_PANEL_H = 480, SAVESTATE_PANEL_SLOTS = 12 };

// Where the panel reads slots and the hotkey label; each entry null falls
// back to the save-state store and the key map.
typedef struct SavestatePanelSource {
    int (*read_thumb)(int slot, uint32_t* pixels, int width, int height); // 128 x 96
    int (*slot_mtime)(int slot, int64_t* unix_seconds);
    const char* (*menu_key_label)(char* buffer, int size);
} SavestatePanelSource;
void psx_savestate_menu_set_source(const SavestatePanelSource* source);

// Stores the open flag and the slot (clamped to 0..11); returns the flag.
int psx_savestate_menu_set_state(int open, int slot);
// Thumbnails and dates are read again on the next fetch.
void psx_savestate_menu_note_slots_changed(void);
int psx_savestate_menu_needs_present(void);
// Closed: 0 with null and zero outputs. Open: 1 with the image, repainted
// first when something changed.
int psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height);
// Closed, dirty, the store as source (tests, a new session).
void psx_savestate_menu_reset(void);

#ifdef __cplusplus
}
#endif
