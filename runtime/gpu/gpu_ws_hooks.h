// The widescreen layer's operations that GP0 execution consults at fixed
// points of each command, as a row the layer installs: the scene decision,
// the displayed picture and its margin, views, tags, split-screen
// viewports and the placement of HUD, backdrop and UI primitives. The
// neutral row is a layer that widens nothing: no view, no tag, no margin,
// every primitive left where the console draws it. The settings and tables
// the layer fills are in gpu_ws_state.h.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A view: horizontal shift and the extensions beside the 4:3 picture.
typedef struct GpuWsView {
    int32_t shift, left, right;
} GpuWsView;

// A screen tag of the X-squash mode: the anchor its packet is squashed
// about, the repeat step and tile width of a tiled rectangle.
typedef struct GpuWsScreenTag {
    int32_t anchor_x;
    int32_t step;
    int32_t tile_w;
} GpuWsScreenTag;

// One item of the UI prepass.
typedef struct GpuWsUiItem {
    uint32_t key;
    uint8_t shared; // drawn in both halves of a split screen
} GpuWsUiItem;

// A complete row: every entry set.
typedef struct GpuWsHooks {
    // the scene and the displayed picture
    int (*present_native_43)(void);   // this picture is shown at 4:3
    int (*native_scene)(void);        // the registered native-scene predicate; 0 without one
    int32_t (*nw_offset)(void);       // native-wide margin per side while it applies
    int32_t (*nw_configured_offset)(void);
    int32_t (*disp_x)(void);          // displayed picture in native pixels
    int32_t (*disp_w)(void);
    // views
    void (*view_current)(GpuWsView* out);
    void (*view_packet)(GpuWsView* out);
    int (*view_enabled)(void);
    int (*explicit_hud_anchor_ex)(int32_t* side, int32_t* extra);
    // the current packet
    int (*prim_is_tagged)(void);
    int (*prim_in_backdrop)(void);
    uint32_t (*bg2d_host_packet)(void); // its backdrop slot address, 0 outside the area
    void (*bdx_evaluate)(void);
    const GpuWsUiItem* (*auto_ui_item)(void);
    const GpuWsScreenTag* (*screen_tag)(void);
    int (*tagged_anchor)(int32_t* x);
    // split-screen viewports
    int (*local_viewport_divider)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int semi);
    int (*local_viewport_draw_target)(int32_t* x);
    int (*display_viewport_draw_target)(int32_t* x);
    int (*local_viewport_layout)(int32_t* left, int32_t* width);
    // placement of primitives, vertices moved in place
    int (*auto_ui_transform_rect)(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
    void (*auto_ui_transform_quad)(int32_t* xs, int32_t* ys);
    void (*auto_ui_transform_part)(int32_t* xs, int32_t* ys); // a triangle
    void (*screen_transform_quad)(int32_t* xs);
    void (*nw_backdrop_stretch_quad)(int32_t* xs, int32_t* ys);
    int (*nw_radial_mask_transform)(int32_t* xs, int32_t* ys);
    // X shift of HUD primitives (added by the caller; vertices in place)
    int32_t (*nw_hud_shift)(int32_t x, int32_t w);
    void (*nw_hud_shift_vertices)(int32_t* xs, int n);
    // may move a fixed-size sprite; a new width or 0
    int32_t (*sprt_fixed_transform)(int32_t* x, int32_t* y, int32_t size, int32_t* h);
    void (*repeat_textured_rect_reveal)(int32_t x, int32_t y, int32_t w, int32_t h, int u, int v, int clut_x,
                                        int clut_y);
    // the back end's wide target follows the draw area
    void (*nw_sync_target)(void);
    // 1 when the layer drew the current textured polygon itself through the
    // OpenGL projection path: nothing else is done for it
    int (*native_wide_projective_draw)(void);
    // 1 keeps a triangle the console's size limit drops (vertices a, 1, b)
    int (*keep_oversized_triangle)(const int32_t* xs, const int32_t* ys, int a, int b);
    // the layer's own per-scene state, at a GPU reset and a snapshot load
    void (*reset_scene_state)(void);
} GpuWsHooks;

// Never null.
extern const GpuWsHooks* g_gpu_ws;
// The neutral row's address, to tell it from an installed one.
extern const GpuWsHooks* const gpu_ws_hooks_neutral_row;
// The displayed width the neutral row answers.
enum { GPU_WS_NEUTRAL_DISP_W = 320 };
// Installs a complete row; null puts the neutral row back.
void gpu_set_ws_hooks(const GpuWsHooks* hooks);
// The neutral row, to start a partial row from.
const GpuWsHooks* gpu_ws_hooks_neutral(void);

// The OpenGL renderer's mod texture banks, used by backdrop sprites that
// announce one. Neutral: no banks.
typedef struct GpuGlBankHooks {
    int (*select_texture_bank)(uint32_t bank);           // 0 = normal VRAM; 0 when refused
    int (*select_texture_bank_live_clut)(uint32_t bank); // palette from live VRAM
} GpuGlBankHooks;
extern const GpuGlBankHooks* g_gpu_gl_banks;
void gpu_set_gl_bank_hooks(const GpuGlBankHooks* hooks);

#ifdef __cplusplus
}
#endif
