// Primitive tags of the widescreen engine: tables keyed by a packet's
// guest address, in which mods and game hooks mark what a GP0 packet is
// (HUD anchored to an edge, screen-squashed about an anchor, mask, reveal,
// backdrop, repeat, feedback, role), and the lookups GP0 execution runs for
// the packet it executes. A tag lives 2 frames after it was stored; most
// kinds match only while the packet keeps its word count and word hash.
// Emulation thread only; nothing here allocates.
#pragma once
#include <stdint.h>

#include "gpu/gpu_ws_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WsScreenTag {
    uint32_t key, stamp;
    int32_t anchor_x, period, tile_w;
    int32_t match_words, words;
    uint64_t hash;
    int32_t span_lo, span_hi, lo_anchor, hi_anchor;
} WsScreenTag;

typedef struct WsPacketTagEx {
    uint32_t key, stamp;
    int32_t value; // side, repeat period or 1 (feedback)
    uint8_t valid, projected;
    int32_t words;
    uint64_t hash;
    float scale; // radial masks only
} WsPacketTagEx;

typedef struct WsTagStats {
    uint64_t tag_calls, tag_rejected, hit, stale, guard_mismatch;
    uint32_t last_tag_frame, last_hit_frame;
} WsTagStats;

// Tagging calls: node is the ordering-table node whose packet follows at
// node + 4. A refused call changes nothing.
void gpu_ws_tag_screen_prim(uint32_t node, int32_t anchor_x);
void gpu_ws_tag_tiled_strip(uint32_t node, int32_t anchor_x, int32_t period, int32_t tile_w);
void gpu_ws_tag_stretched_prim(uint32_t node, int32_t span_lo, int32_t span_hi, int32_t lo_anchor, int32_t hi_anchor);
void gpu_ws_tag_hud_prim(uint32_t node, int32_t side);
void gpu_ws_tag_hud_prim_projected(uint32_t node, int32_t side);
void gpu_ws_tag_background_prim(uint32_t node);
void gpu_ws_tag_black_reveal_rect(uint32_t node);
void gpu_ws_tag_repeat_rect(uint32_t node, int32_t period);
void gpu_ws_tag_feedback_rect(uint32_t node);
void gpu_ws_tag_screen_mask_quad(uint32_t node);
void gpu_ws_tag_radial_screen_mask_quad(uint32_t node, float scale);
void gpu_ws_tag_hud_primitive(uint32_t node, int32_t side);
void gpu_ws_tag_world_primitive(uint32_t node, int32_t world);
// The game's sprite-drawing site: tags the packet at a0 with the signed
// half-word at the configured anchor address.
void ws_sprite_tag(CPUState* cpu, uint32_t a0);

// Lookups for the packet GP0 executes.
int psx_ws_prim_is_tagged(void);
const WsScreenTag* ws_screen_tag(void);
int ws_tagged_anchor(int32_t* anchor);
int ws_explicit_hud_anchor_ex(int32_t* side, int32_t* projected);
// The current packet's tag of a packet-keyed table (background, repeat,
// radial), or null.
const WsPacketTagEx* ws_background_tag(void);
const WsPacketTagEx* ws_repeat_rect_tag(void);
const WsPacketTagEx* ws_radial_mask_tag(void);

void gpu_ws_get_tag_stats(WsTagStats* hud, WsTagStats* background);
void gpu_ws_get_role_stats(WsTagStats* hud, WsTagStats* world);
int gpu_ws_background_tags_used(void);
// The role entry of the current packet (the first of its key's 4-slot
// walk), live at most 2 frames; null without one.
const WsPrimitiveRole* ws_current_role(void);
// The frame of the latest background tag.
uint32_t gpu_ws_background_tag_frame(void);

// Reads the drawing packet at address (1..12 words, polygons, lines or
// rectangles) into words; its count, or 0 when it cannot be read.
int ws_hud_command_words(uint32_t address, uint32_t* words);

#ifdef __cplusplus
}
#endif
