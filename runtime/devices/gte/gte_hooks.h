/* What the geometry coprocessor asks of layers above it or not built yet:
   the widescreen layer, the render passes, netplay, the overlay shadow diff
   and the precision layer (PGXP). Each owner installs its own row (every
   entry set); until then, and after a reset, the row answers neutrally: no
   widescreen, no projective rendering, no netplay, no shadow diff, no
   precision. Rows are read on the emulation thread only. Plain C. */
#ifndef PSX_DEVICES_GTE_HOOKS_H
#define PSX_DEVICES_GTE_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GteWidescreenRow {
    /* n projected vertices (1 for RTPS, 3 for RTPT) this frame */
    void (*note_gte_project)(int n);
    /* a projected screen point, also inside the replay sandbox */
    void (*note_gte_sxy)(int sx, int sy);
    /* non-zero: the current scene is presented at 4:3 */
    int (*present_native_43)(void);
    /* non-zero: NCLIP keeps precise records for widened views */
    int (*precise_nclip_enabled)(void);
} GteWidescreenRow;

typedef struct GteRenderRow {
    /* non-zero while a render pass asks for projective rendering */
    int (*render_projective_enabled)(void);
} GteRenderRow;

typedef struct GteNetplayRow {
    int (*active)(void);
} GteNetplayRow;

typedef struct GteOverlayRow {
    /* non-zero while an overlay shadow-diff run re-executes guest code */
    int (*shadow_diff_active)(void);
} GteOverlayRow;

/* Inputs and native results of one MVMVA, for the precision layer. */
typedef struct PGXPMvmva {
    uint32_t matrix_select;      /* 0 RT, 1 LLM, 2 LCM, 3 garbage matrix */
    uint32_t vector_select;      /* 0..2 V0..V2, 3 IR */
    uint32_t translation_select; /* 0 TR, 1 BK, 2 FC, 3 none */
    uint32_t shift;              /* 12 with sf, else 0 */
    int16_t matrix[9];
    int16_t vector[3];
    int64_t translation[3];      /* already shifted left by 12 */
    int32_t mac[3];
    int32_t ir[3];
    uint32_t flag;               /* FLAG after the command */
} PGXPMvmva;

typedef struct GtePrecisionRow {
    int (*active)(void);
    int (*preserve_projection)(void);
    int (*projection_tracking)(void);
    int (*culling)(void);
    /* data register 12..15 written by a move */
    void (*gte_reg_written)(uint32_t reg, uint32_t value);
    /* after every executed command (number = low 6 bits) */
    void (*gte_op_end)(uint32_t command);
    void (*gte_mvmva)(const PGXPMvmva* m);
    /* 0 none, 1 precise, 2 precise but unclamped */
    int (*project_precise)(int64_t mac1, int64_t mac2, int64_t mac3, int32_t shift, int32_t ir1,
                           int32_t ir2, int32_t sz3, uint32_t h, int32_t ofx, int32_t ofy,
                           int64_t scale_num, int64_t scale_den, int32_t* out_x, int32_t* out_y);
    int (*ppp_accept)(int32_t x, int32_t y, uint32_t sxy);
    void (*gte_push_sxy)(int32_t x, int32_t y, uint32_t z, uint32_t sxy);
    void (*gte_mark_unclamped)(uint32_t depth);
    void (*gte_set_projection)(const float p[4]);
    /* precise doubled area of SXY0..SXY2 (16.16 squared); 0 when none */
    int (*gte_nclip_precise)(const uint32_t sxy[3], int64_t* out);
    void (*note_nclip)(int disagreed, int culling);
    int (*get_gte_sxy_checked)(uint32_t n, uint32_t native, int check, int32_t* x, int32_t* y);
    int (*get_gte_projection)(uint32_t n, uint32_t native, float out[4]);
} GtePrecisionRow;

/* The neutral rows, for owners that fill in only the entries they serve. */
const GteWidescreenRow* gte_widescreen_row_neutral(void);
const GtePrecisionRow* gte_precision_row_neutral(void);

/* Null installs the neutral row, as the reset functions do. */
void gte_widescreen_row_set(const GteWidescreenRow* row);
void gte_widescreen_row_reset(void);
void gte_render_row_set(const GteRenderRow* row);
void gte_render_row_reset(void);
void gte_netplay_row_set(const GteNetplayRow* row);
void gte_netplay_row_reset(void);
void gte_overlay_row_set(const GteOverlayRow* row);
void gte_overlay_row_reset(void);
void gte_precision_row_set(const GtePrecisionRow* row);
void gte_precision_row_reset(void);

#ifdef __cplusplus
}

namespace KelvaniteV4::GTE {
/* The installed rows, for the coprocessor's own units. */
extern const GteWidescreenRow* g_ws_row;
extern const GteRenderRow* g_render_row;
extern const GteNetplayRow* g_netplay_row;
extern const GteOverlayRow* g_overlay_row;
extern const GtePrecisionRow* g_precision_row;
}  // namespace KelvaniteV4::GTE
#endif

#endif /* PSX_DEVICES_GTE_HOOKS_H */
