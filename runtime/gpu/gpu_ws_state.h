// Widescreen settings and tables kept in the GPU module: what the widescreen
// layer configures and tags (filled by that layer, read by GP0 execution)
// and the per-frame records GP0 execution keeps for the layer's scene
// decision (scene stamps, overhang count, backdrop columns, census).
// Emulation thread only.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- settings the layer configures ----
extern int32_t ws_mode; // 0 off, 1 X-squash, 2 native-wide
extern int32_t ws_xnum, ws_xden; // X-squash ratio
extern int32_t ws_cfg_num, ws_cfg_den; // configured aspect
extern uint32_t ws_view_camera_addr;
extern int32_t ws_view_manual;
extern int32_t ws_hud_sprt;
extern int32_t ws_local_viewport_cfg;
extern uint32_t ws_local_viewport_state_addr;
extern uint32_t ws_local_viewport_state_values[16];
extern int32_t ws_local_viewport_state_value_count;
extern uint32_t ws_nw_left_hud_packet_lo, ws_nw_left_hud_packet_hi;
extern uint32_t g_bg2d_host_base, g_bg2d_host_size, g_bg2d_host_generation;

// ---- tables the layer fills; an entry is current at most 2 frames old ----
enum {
    WS_ROLE_ENTRIES = 4096,
    WS_TAG_ENTRIES = 4096,
    WS_FEEDBACK_ENTRIES = 256,
    WS_UI_PREPASS_MAX = 2048,
};
typedef struct WsPrimitiveRole {
    uint32_t key, frame;
    uint8_t wide;     // world role
    int8_t hud_side;  // -1 left, +1 right; 0 centre or not HUD
} WsPrimitiveRole;
typedef struct WsPacketTag {
    uint32_t key, frame; // packet key of the packet's address
    uint8_t valid, words;
    uint64_t hash;
} WsPacketTag;
typedef struct WsFeedbackTag {
    uint32_t address, frame; // packet key of the packet's address
    uint8_t enabled, valid, words;
    uint64_t hash;
} WsFeedbackTag;
typedef struct WsUiPrepassItem {
    uint32_t key;
    uint8_t shared;
} WsUiPrepassItem;
extern WsPrimitiveRole ws_primitive_roles[WS_ROLE_ENTRIES];
extern WsPacketTag ws_screen_mask_tags[WS_TAG_ENTRIES];
extern WsPacketTag ws_reveal_clear_tags[WS_TAG_ENTRIES];
extern WsFeedbackTag ws_feedback_rect_tags[WS_FEEDBACK_ENTRIES];
extern WsUiPrepassItem ws_ui_prepass[WS_UI_PREPASS_MAX];
extern int32_t ws_ui_prepass_count;

// Packet hash of the tag tables: FNV-1a over the words' little-endian
// bytes, finished with the word count.
uint64_t gpu_ws_packet_hash(const uint32_t* words, int count);
// Clears settings and tables back to "widescreen off".
void gpu_ws_clear_config(void);

// Nonzero while GP0 execution must take its general way: bit 0 while a
// widescreen mode, a view, the host backdrop area, a split-screen
// configuration or an installed widescreen row is set, bit 1 while the fast
// path is off. One word, so that each packet tests it once; every writer of
// those settings (the row included) re-arms it by ws_arm_work().
extern int32_t ws_work_armed;
void ws_arm_work(void);

// ---- records GP0 execution keeps ----
extern uint32_t s_bg_phase_frame;
extern int32_t s_bg_phase_over;
extern int32_t ws_last_3d_stamp;
extern uint32_t ws_ovh_frame;
extern int32_t ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp, ws_sust_ovh_stamp;
extern uint32_t clear_frame[512], clear_generation[512];
extern int32_t ws_shared_ui_copy; // -1, or 0 and 1 while a shared UI primitive is drawn twice

// Backdrop columns beside the 4:3 picture, collected over one frame.
typedef struct WsBackdropColumns {
    uint32_t frame, valid, collecting;
    int32_t width, height, margin, origin, columns, band_rows, bands;
    int32_t min_x, max_x, rects;
    uint32_t mask[1024];
    uint8_t evaluation[4224 - 13 * 4 - 1024 * 4]; // the layer's own results
} WsBackdropColumns;
extern WsBackdropColumns ws_bdx;

// Render-pass checkpoint of the tables and records above (the GPU's
// checkpoint calls these): save (0 when memory for the copy is lacking),
// restore the tables, copy the scene block back into the live state, and
// forget the copy.
int gpu_ws_checkpoint_save(void);
void gpu_ws_checkpoint_restore(void);
void gpu_pass_scene_transfer(void);
void gpu_ws_checkpoint_drop(void);

// Census of drawing commands (diagnostics).
typedef struct WsCensusRecord {
    uint32_t frame, source;
    int16_t cam_x, cam_y, x, y, xmin, xmax, base_x;
    uint8_t opcode, tagged;
} WsCensusRecord;
enum { WS_CENSUS_RECORDS = 2097152 };
void gpu_ws_census_set(int on);
uint64_t gpu_ws_census_seq(void);
// Record i (oldest kept first when the ring wrapped); 0 past the end.
int gpu_ws_census_record(uint64_t i, WsCensusRecord* out);
// Writes the records of frames first..last as CSV; the count written, or
// -1 when the file cannot be written.
int gpu_ws_census_dump(uint32_t first_frame, uint32_t last_frame, const char* path);

#ifdef __cplusplus
}
#endif
