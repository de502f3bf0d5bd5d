// The emulated GPU seen from the rest of the machine: the GP0/GP1 ports,
// GPUSTAT and GPUREAD (bus), the GP0 source note (bus, DMA channel 2, mod
// uploads), the VBlank tick (interrupt service), the display read-out for
// presenters, the snapshot record for save states and the debug queries.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ports ---- */
uint32_t gpu_read_gpustat(void);
/* The same bits without counting a guest poll (no VBlank the poll hack
   would raise): for diagnostics. */
uint32_t gpu_peek_gpustat(void);
uint32_t gpu_read_gpuread(void);
void gpu_write_gp0(uint32_t value);
/* count words as that many gpu_write_gp0 calls would take them, word k
   from guest address source + 4k (source all ones: none known); the next
   source is then the last word's. */
void gpu_write_gp0_words(const uint32_t* words, uint32_t count, uint32_t source);
/* A linked-list node the walk read whole, without a widescreen layer: an
   empty one counts towards the rank, then its words as gpu_write_gp0_words
   takes them from node_address + 4 (the form of the GPU row's node entry). */
void gpu_write_gp0_list_node(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count);
void gpu_write_gp1(uint32_t value);
/* Guest address the next GP0 word comes from; all ones = unknown. */
void gpu_set_gp0_source(uint32_t address);
uint32_t gpu_get_gp0_source(void);
/* Packet length in words for a command number (0 unknown, -1 polyline). */
int gpu_gp0_command_word_count(uint32_t cmd);

/* ---- reset and power-on ---- */
/* Installs the GPU's rows in the core (bus ports, DMA channel 2, VBlank tick,
   list walk); gpu_init does it too. */
void gpu_install(void);
void gpu_init(void);
void gpu_set_power_on_video_mode(int pal);
void gpu_reset_state(int clear_vram);

/* ---- display read-out ---- */
typedef struct GpuDisplayInfo {
    int32_t x, y;
    int32_t width;
    int32_t visible_height;
    int32_t output_height;
    int32_t top;
    int32_t skip;
    int32_t centre;
    int32_t depth24;
    int32_t disabled;
} GpuDisplayInfo;

int32_t gpu_get_display_info(GpuDisplayInfo* info);
int gpu_display_is_depth24(void);
void gpu_display_pixel_rgb(const GpuDisplayInfo* info, int x, int y, uint8_t* r, uint8_t* g, uint8_t* b);
void gpu_display_pixel_rgb_in(const uint16_t* vram_copy, const GpuDisplayInfo* info, int x, int y,
                              uint8_t* r, uint8_t* g, uint8_t* b);
uint32_t gpu_display_pixel_argb(const GpuDisplayInfo* info, int x, int y);
int gpu_set_screen_kind(int kind);
int gpu_depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* dst, int width, int blank_right);
void gpu_depth24_present_row(const GpuDisplayInfo* info, int row, uint32_t* dst, int count);
int gpu_depth24_present_hold_tick(void);
void gpu_depth24_upload_span_reset(void);
void gpu_depth24_on_savestate_loaded(void);
int gpu_depth24_rgb_limit(int x, int n);
void gpu_get_crtc_debug(int* x1, int* x2, int* y1, int* y2, int* hres1, int* hres2);
int gpu_last_frame_vertical_split_screen(void);
void gpu_vertical_split_debug(int* split, int* left_age, int* right_age);
uint16_t* gpu_get_vram(void);
uint16_t* gpu_get_vram_ptr(void);
size_t gpu_get_vram_bytes(void);

/* ---- VBlank ---- */
typedef void (*gpu_vblank_callback_fn)(void);
void gpu_set_vblank_callback(gpu_vblank_callback_fn callback);
/* Once per VBlank period: toggles the field, ages the frame traces, raises
   the VBlank interrupt and runs (or defers) the host frame callback. */
void gpu_vblank_tick(void);
void gpu_vblank_flush_present(void);
int gpu_vblank_arm_deferred_present(void);
int gpu_vblank_present_pending(void);
void gpu_vblank_clear_deferred_present(void);
void gpu_vblank_release_present_flush_guard(void);

/* ---- snapshot record ---- */
size_t gpu_snapshot_bytes(void);
int gpu_snapshot_write(uint8_t* buf);
/* 1 when gpu_snapshot_read would accept the record; changes nothing. */
int gpu_snapshot_validate(const uint8_t* buf, size_t size);
/* 0 and nothing changed unless size is right and every field is in range.
   A record of the registers alone (older states: the palette cache's word
   and entries missing before the last 12 bytes) loads with the cache
   empty. */
int gpu_snapshot_read(const uint8_t* buf, size_t size);
size_t gpu_cosim_snapshot_bytes(void);
int gpu_cosim_snapshot_write(uint8_t* buf);
void gpu_cosim_dump(char* buf, size_t size);
int gpu_pass_checkpoint_save(void);
int gpu_pass_checkpoint_restore(void);
uint64_t gpu_pass_state_hash(void);

/* ---- enhancement switches ---- */
void psx_mod_set_render_projective(int on);
int gpu_render_projective_begin(void);
int gpu_render_projective_end(void);
int gpu_render_projective_enabled(void);
void gpu_pgxp_rederive_enable(void);
void psx_mod_set_native_wide_projection_correction(int on);
int gpu_ws_native_wide_projection_correction(uint64_t* vertices);
void psx_mod_set_native_wide_near_clip(int on);
void gpu_texture_correction_set(int on);
int gpu_texture_correction_enabled(void);
uint64_t gpu_texture_correction_hits(void);
void gpu_texture_correction_stats(uint64_t* considered, uint64_t* applied, uint64_t* off,
                                  uint64_t* no_source, uint64_t* no_depth);
int psx_mod_texture_banks_supported(void);

/* ---- debug queries ---- */
int gpu_get_a0_count(void);
int gpu_get_a0_history(int i, uint16_t* x, uint16_t* y, uint16_t* w, uint16_t* h, uint32_t* word0,
                       uint32_t* word1, uint32_t* words);
int gpu_get_a0_extra(int i, uint32_t* func, uint32_t* sp, uint32_t* ra, uint32_t* s1, uint32_t* block10);
int gpu_get_a0_src(int i, uint32_t* s2, uint32_t* a0, uint32_t* a1, uint32_t* frame);
uint64_t gpu_get_c0_total(void);
int gpu_get_c0_count(void);
int gpu_get_c0_history(int i, uint16_t* x, uint16_t* y, uint16_t* w, uint16_t* h, uint32_t* func,
                       uint32_t* sp, uint32_t* s1, uint32_t* word0, uint32_t* word1, uint32_t* words);
uint32_t gpu_get_c0_frame(int i);
uint32_t gpu_get_opcode_count(uint32_t op);
uint64_t gpu_get_gp0_count(void);
void gpu_get_gp0_stats(uint64_t* nop, uint64_t* fill, uint64_t* draw, uint64_t* env, uint64_t* copy);
void gpu_get_draw_area(int32_t* record6);
uint16_t gpu_vram_peek(uint32_t x, uint32_t y);
void gpu_arm_shaded_quad_capture(void);
/* Disarms the capture; *records points at 48-byte records. */
int gpu_get_shaded_quad_capture(const void** records);
void gpu_gp0_ring_set_frozen(int on);
uint64_t gpu_gp0_ring_total(void);
uint32_t gpu_gp0_ring_capacity(void);
uint32_t gpu_gp0_ring_max_words(void);
uint32_t gpu_gp0_ring_dump_frame(uint32_t frame, void* out, uint32_t max);
void gpu_gp0_ring_frame_span(uint32_t* first, uint32_t* last);

/* GP0 words received since start-up (diagnostics). */
extern uint64_t g_gpu_gp0_words;

#ifdef __cplusplus
}
#endif
