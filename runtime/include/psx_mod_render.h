/* Render passes for native mod code: re-run a piece of the game's drawing
   code out of band (an in-between frame, one eye of a stereo pair, a local
   view), let the renderer capture what it drew, and put the whole machine
   back exactly as it was. Also the projection capture and replay of the
   geometry coprocessor's perspective transforms. Emulation thread only;
   int results are 1 for success and 0 for a refusal unless said. */
#ifndef PSX_MOD_RENDER_H
#define PSX_MOD_RENDER_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The pass rectangle in VRAM pixels; arg is the presentation phase in Q16
   (1..65535) for an interpolation pass, 0 otherwise. size >= 16. */
typedef struct VUDIvoRenderPassRequest {
    uint32_t size;
    uint32_t arg;
    uint16_t x, y, w, h;
} VUDIvoRenderPassRequest;

/* A whole frame of in-between passes planned by the renderer. size >= 20. */
typedef struct VUDIvoRenderPassFrame {
    uint32_t size;
    uint32_t period; /* guest frames covered by the plan, 1..8 */
    uint32_t lead;   /* guest frames from the schedule origin, 0..8 */
    uint16_t x, y, w, h;
} VUDIvoRenderPassFrame;

/* One stereo pair. size >= 16. */
typedef struct VUDIvoStereoRequest {
    uint32_t size;
    uint32_t period; /* guest frames per presented pair, 1..8 */
    uint16_t x, y, w, h;
} VUDIvoStereoRequest;

/* The camera pose while a pass draws: 176 bytes, the geometry
   coprocessor's render pose. size >= 176 (0 turns the rotation off). */
typedef struct VUDIvoRenderPose {
    uint32_t size;
    int32_t rotation[9];      /* 4.12, each -4096..4096 */
    int32_t view[3];          /* each -65536..65536 */
    uint32_t projection_enable;
    uint32_t projection_parameter; /* 0..65535 */
    int32_t projection_scale[2];   /* >= 1 when projection is enabled */
    int32_t projection_offset[2];
    uint32_t precise_enable;
    double precise_rotation[9];    /* finite, |v| <= 1.001 */
    double precise_translation[3]; /* finite, |v| <= 65536 */
} VUDIvoRenderPose;

/* Status codes of the status entry points. */
enum {
    PSX_RENDER_PASS_READY = 0,
    PSX_RENDER_PASS_UNSUPPORTED = 1,   /* the renderer cannot run passes */
    PSX_RENDER_PASS_CONFIG = 2,        /* refused in the renderer's configuration */
    PSX_RENDER_PASS_DISABLED = 3,      /* disabled for this session after faults */
    PSX_RENDER_PASS_NETPLAY = 4,       /* netplay, re-simulation or the rewind browser */
    PSX_RENDER_PASS_FAST_FORWARD = 5,
    PSX_RENDER_PASS_NOT_NOW = 6,       /* a pass runs, time is frozen, an exception, ... */
};

/* Non-zero keeps what was drawn. */
typedef int (*psx_render_pass_fn)(CPUState* cpu, void* user, uint32_t arg);
typedef int (*psx_stereo_eye_fn)(CPUState* cpu, void* user, int eye);

int psx_mod_render_pass(CPUState* cpu, const VUDIvoRenderPassRequest* request, psx_render_pass_fn fn, void* user);
int psx_mod_render_pass_status(void);
/* Phases in Q16 written to phases; 0 = none. */
uint32_t psx_mod_render_pass_plan(uint32_t period, uint32_t lead, uint32_t* phases, uint32_t max);
/* Number of kept passes. */
uint32_t psx_mod_render_pass_frame(CPUState* cpu, const VUDIvoRenderPassFrame* frame, psx_render_pass_fn fn,
                                   void* user);
/* One-call set-up of a mod option for the presents per second: the
   option's text is a rate, or "display" for the display's refresh. */
int psx_mod_activate_render_pass_rate(const char* package, const char* feature, const char* option, int flip);
int psx_mod_set_render_pass_flip(int flip);
int psx_mod_set_render_pass_netplay(int allowed);
int psx_mod_render_local_view(CPUState* cpu, const VUDIvoRenderPassRequest* request, psx_render_pass_fn fn,
                              void* user);
int psx_mod_render_local_view_status(void);
int psx_mod_local_view_scope(void);
int psx_mod_render_view(const VUDIvoRenderPose* pose);
int psx_mod_render_view_offset(int32_t x, int32_t y, int32_t z);
int psx_mod_run_guest_span(CPUState* cpu, uint32_t start, uint32_t stop);
/* The frame trace of a traced eye: a note, and timed sub-stages 0..28
   (ignored outside a traced eye). */
void psx_mod_frame_trace_note(const char* text);
void psx_mod_frame_trace_stage_begin(uint32_t stage);
void psx_mod_frame_trace_stage_end(uint32_t stage);

int psx_mod_render_stereo(CPUState* cpu, const VUDIvoStereoRequest* request, psx_stereo_eye_fn draw, void* user);
/* Both eyes as RGBA, left image then right image (w x h x 8 bytes). */
int psx_mod_render_capture_rgba_pair(CPUState* cpu, const VUDIvoRenderPassRequest* request, psx_render_pass_fn fn,
                                     void* left_user, void* right_user, uint8_t* pixels, uint64_t pixel_bytes);
int psx_mod_render_stereo_status(void);
int psx_mod_set_stereo_presentation(int mode);
void psx_mod_stereo_reset_budget(void);
/* The stored budget: ms when 0 < ms < 1000, else 0. */
double psx_mod_stereo_set_budget_ms(double ms);

/* ---- projection capture and replay ---- */
typedef struct ProjectionHistory ProjectionHistory;
ProjectionHistory* psx_projection_create(uint32_t capacity);
void psx_projection_invalidate(ProjectionHistory* history);
void psx_projection_destroy(ProjectionHistory* history);
void psx_projection_reset_session(void);
void psx_projection_capture_begin(ProjectionHistory* history);
void psx_projection_capture_end(ProjectionHistory* history, uint32_t frames, int32_t tolerance);
void psx_projection_replay_begin(ProjectionHistory* history, uint32_t blend_q16);
void psx_projection_replay_end(ProjectionHistory* history);
/* captured, matched, changed, unmatched, rejected, overflow, replayed */
void psx_projection_stats(const ProjectionHistory* history, uint32_t out[7]);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MOD_RENDER_H */
