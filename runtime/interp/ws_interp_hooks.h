// Widescreen hooks consulted by the interpreter at guest instruction sites
// (site predicates, evaluators, site evaluators and classifiers), as a row
// the widescreen engine installs. The neutral row is a build without a
// widescreen configuration: no site anywhere, both margins 0, and every
// evaluator gives the game's own result.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Non-zero while a widescreen configuration is live (set with
// psx_ws_interp_live_set). While it is 0 every hook below answers the
// game's own result, so the interpreter does not consult them.
extern int32_t g_psx_ws_interp_live;

typedef uint32_t (*psx_ws_word_reader)(uint32_t address);

// A complete row: every entry set.
typedef struct PsxWsInterpHooks {
    /* Site predicates: non-zero when pc (and word) is a configured site. */
    int32_t (*is_cull_negsub_site)(uint32_t pc);
    int32_t (*is_cull_screen_x_site)(uint32_t pc);
    int32_t (*is_cull_branch_keep_site)(uint32_t pc);
    int32_t (*is_cull_bltz_site)(uint32_t pc);
    int32_t (*is_cull_bgez_site)(uint32_t pc);
    int32_t (*is_cull_bias_site)(uint32_t pc);
    int32_t (*is_cull_bias_lower_site)(uint32_t pc);
    int32_t (*is_signed_x_bound_site)(uint32_t pc, uint32_t word);
    int32_t (*is_cull_depth_site)(uint32_t pc);
    int32_t (*is_cull_slti_site)(uint32_t pc);
    int32_t (*is_cull_slti_lower_site)(uint32_t pc);
    int32_t (*is_cull_vxrange_site)(uint32_t pc);
    int32_t (*is_cull_range_site)(uint32_t pc);
    int32_t (*is_local_viewport_width_site)(uint32_t pc);
    int32_t (*is_cull_plane_nx_site)(uint32_t pc);
    int32_t (*is_cull_xclip_load_site)(uint32_t pc);
    int32_t (*is_cull_clip_edge_x_load_site)(uint32_t pc);
    int32_t (*is_backdrop_site)(uint32_t pc);
    int32_t (*is_cull_w_imm)(uint32_t imm);
    int32_t (*auto_cull_on)(void);
    int32_t (*backdrop_preload)(void);
    /* Evaluators: the replacement value. */
    int32_t (*x_margin)(void);
    int32_t (*activation_margin)(void);
    uint32_t (*cull_sxy_and)(uint32_t a, uint32_t b);
    uint32_t (*cull_sltu_band)(uint32_t x, uint32_t bound);
    int32_t (*cull_bltz)(uint32_t x);
    int32_t (*cull_bltz_hi)(uint32_t x);
    int32_t (*cull_bgez)(uint32_t x);
    uint32_t (*screen_x_bound)(uint32_t imm);
    uint32_t (*depth_bound)(uint32_t imm);
    uint32_t (*cull_slti)(uint32_t x, uint32_t imm);
    uint32_t (*cull_slti_lower)(uint32_t x, uint32_t imm);
    uint32_t (*cull_sltiu)(uint32_t x, uint32_t imm);
    uint32_t (*cull_vxrange)(uint32_t x, uint32_t imm);
    uint32_t (*player_x_bound)(uint32_t value);
    uint32_t (*cull_lui_hi)(uint32_t imm);
    uint32_t (*local_viewport_width)(uint32_t value);
    uint32_t (*plane_nx)(uint32_t value);
    uint32_t (*xclip_bound)(uint32_t value);
    uint32_t (*clip_edge_x)(uint32_t value, uint32_t width);
    uint32_t (*clip_edge_width)(void);
    int16_t (*backdrop_x)(int16_t x);
    uint32_t (*backdrop_value)(uint32_t value, int32_t wide, int32_t parameter);
    int32_t (*nclip_branch)(uint32_t pc, uint32_t word, uint32_t value, int32_t taken);
    int32_t (*masked_reject_site)(uint32_t pc, uint32_t word, uint32_t value, int32_t taken);
    /* Site evaluators: non-zero when they set *out. */
    int32_t (*cull_scale_site)(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t* out);
    int32_t (*aspect_cone_site)(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t result, uint32_t* out);
    int32_t (*cull_keep_site)(uint32_t pc, uint32_t word, uint32_t result, uint32_t* out);
    int32_t (*cull_packed_x_site)(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t* out);
    int32_t (*angle_site)(uint32_t pc, uint32_t word, uint32_t* out);
    /* Classifiers. */
    int32_t (*cull_site)(uint32_t pc);
    int32_t (*func_has_screen_cull)(const uint32_t* words, uint32_t count);
    int32_t (*cull_bltz_at)(const uint32_t* words, uint32_t count, uint32_t index);
    uint32_t (*sxy_cull_vertex_reg)(uint32_t pc, uint32_t word, psx_ws_word_reader reader);
    /* kind 0 none, 1, 2; words[0] is the guest word at window_start. */
    int32_t (*backdrop_kind_at)(const uint32_t* words, uint32_t count, uint32_t window_start, uint32_t physical_pc, int16_t* parameter);
    void (*backdrop_ring_note)(uint32_t pc, int32_t kind, int32_t parameter, uint32_t input, uint32_t output, int32_t r23_low, uint32_t scratch_hi, uint32_t byte, uint32_t r20, uint32_t r16);
    /* The game's sprite-drawing site tags the GPU packet at a0. */
    void (*sprite_tag)(CPUState* cpu, uint32_t a0);
} PsxWsInterpHooks;

// Never null.
extern const PsxWsInterpHooks* g_psx_ws;
// Installs a complete row; null puts the neutral row back.
void psx_ws_interp_hooks_set(const PsxWsInterpHooks* hooks);
void psx_ws_interp_hooks_reset(void);
// The neutral row, to start a partial row from.
const PsxWsInterpHooks* psx_ws_interp_hooks_neutral(void);

// Turns the engine's instruction hooks on or off (with the flag above): the
// interpreter then calls them at the PCs registered below.
void psx_ws_interp_live_set(int32_t on);
// The instruction kinds the automatic detections decide on at run time:
// REGIMM, SLTI and SLTIU for automatic culls; ADDI, ADDIU, ADDU and OR for
// the backdrop preload.
void psx_ws_interp_kinds_set(int32_t auto_cull, int32_t backdrop_preload);
// Replaces one of the engine's site lists (list below 32) in the registry.
void psx_ws_interp_sites_set(uint32_t list, const uint32_t* pcs, uint32_t count);
// Every list and kind of the engine.
void psx_ws_interp_sites_clear(void);

extern int32_t g_psx_ws_sxy_cull_n;
extern uint32_t g_ws_backdrop_lo;
extern uint32_t g_ws_backdrop_hi;
extern int32_t g_ws_bd_from_interp;

#ifdef __cplusplus
}
#endif
