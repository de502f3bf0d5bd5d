// The present ring: one fixed-size record of every present the VBlank
// frame makes, whatever the renderer (what was shown, at what size, on
// which path and what the widescreen layer said), for the inspection
// server. Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PRESENT_RING_SIZE 4096u

enum { PRESENT_PATH_BLANK = 0, PRESENT_PATH_NATIVE43 = 1, PRESENT_PATH_WIDE = 2, PRESENT_PATH_CANONICAL = 3 };

typedef struct PresentRingEntry {
    uint32_t frame;
    uint16_t display_width;
    uint16_t display_height;
    uint16_t output_width;
    uint16_t nw_extra;
    uint8_t path;
    uint8_t fallback;
    uint8_t ws_game_mode;
    uint8_t native_43;
    int32_t tag_age;
    uint16_t gte_prev_verts;
    uint16_t ovh_prev;
    uint8_t ws_last_flag;
} PresentRingEntry;

// Fills the next entry and returns it (valid until 4096 more commits).
PresentRingEntry* present_ring_commit(uint8_t path, uint16_t display_width, uint16_t display_height,
                                      uint16_t output_width);
uint64_t present_ring_total(void);
// Copies entry n when it is among the last 4096; else 0.
int present_ring_get(uint64_t n, PresentRingEntry* dst);
// "blank", "native43", "wide", "canonical", or "?".
const char* present_ring_path_name(uint8_t path);

#ifdef __cplusplus
}
#endif
