/* Host side of the perspective transform (RTPS/RTPT): field-of-view scale
   of H, the widescreen X squash with its far-geometry expansion ("dome")
   and statistics, the dome call-site probe, the render pose of the render
   passes and the projection published for post effects. Everything runs on
   the emulation thread except the post-effects enable and read, which the
   renderer calls from its own threads. Plain C. */
#ifndef PSX_DEVICES_GTE_PROJECTION_H
#define PSX_DEVICES_GTE_PROJECTION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The render pose: 176 bytes, little-endian, filled by the render passes. */
typedef struct GteRenderPose {
    uint32_t struct_size;  /* 0 clears the pose (no rotation) */
    int32_t rotation[9];   /* applied to view space, 4.12, row-major */
    int32_t view[3];       /* view offset, TR units */
    int32_t projective;    /* 1: positions from the pose's own projection */
    uint32_t h_divisor;    /* divisor of H in that projection; 0: H unused */
    int32_t focal_x, focal_y;
    int32_t offset_x, offset_y; /* added to OFX / OFY (16.16) */
    int32_t precise;       /* 1: view space in double precision */
    double rotation_f64[9];
    double translation_f64[3];
} GteRenderPose;

/* num < 1 or den < 1 sets 1/1. */
void gte_set_fov_scale(int32_t num, int32_t den);
/* The X squash of a num:den display: (4 den) : (3 num) reduced; 1/1 for
   4:3 and for num < 1 or den < 1. */
void gte_set_display_aspect(int32_t num, int32_t den);
/* Squash only geometry nearer than the far threshold; returns on != 0. */
int gte_ws_set_suppress(int on);
void gte_ws_set_far_threshold(int32_t threshold);
int32_t gte_ws_get_far_threshold(void);
/* SZ3 statistics since the last read (each pointer optional); reading
   resets them. */
void gte_ws_get_sz_stats(int32_t* min, int32_t* max, int32_t* n, int32_t* far);
/* Far-geometry expansion of a num:den display wider than 4:3. */
void gte_ws_set_dome_expand(int on, int32_t num, int32_t den);
/* Guest call sites whose projections take the expansion path instead of
   the squash; keeps at most 32, returns how many. */
int32_t gte_ws_configure_dome_sites(const uint32_t* sites, int32_t n);
/* Counts projections at or beyond the threshold by caller; on clears the
   48 slots, a threshold > 0 replaces the current one. */
void gte_dome_probe(int on, int32_t threshold);
int32_t gte_dome_probe_dump(int32_t* sites, int32_t* hits, int32_t* max, int32_t n);

void gte_render_pose_set(const GteRenderPose* pose);
void gte_render_pose_get(GteRenderPose* pose);
void gte_render_view_set(const int32_t view[3]);
void gte_render_view_get(int32_t view[3]);

/* Turns the post-effects capture of H, OFX, OFY on or off; returns the
   enable word before (unchanged when already so). */
uint32_t gte_postfx_projection_enable(int on);
/* 1 and out = {H, OFX, OFY} when a consistent capture was read. */
int gte_postfx_projection_read(int32_t out[3]);

#ifdef __cplusplus
}
static_assert(sizeof(GteRenderPose) == 176, "render pose record");
#endif

#endif /* PSX_DEVICES_GTE_PROJECTION_H */
