// The post-effect pipeline of the OpenGL presenter: up to three preset
// chains (bloom, the user's preset file, FXAA) run over the picture in the
// window after the present program drew it and before the overlays; the
// settings that choose them; the mask and depth maps the chains may read,
// taken from the presented surface's stencil and depth; the live uniform
// overrides; and the debug accessors. Runs on the thread that owns the
// context, except the live override table, which has its own lock.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gpu/post_preset.h"

enum { GL_POST_BLOOM = 0, GL_POST_USER = 1, GL_POST_FXAA = 2, GL_POST_FXAA_HQ = 3, GL_POST_STAGES = 4 };

struct PfxPassGl {
    unsigned prog;
    int u_rcp, u_size, u_org, u_uv_rect, u_time, u_proj;
    int u_sampler[PFX_MAX_INPUTS];
    int u_uniform[PFX_MAX_UNIFORMS];
    unsigned out_tex, out_fbo;
    int out_w, out_h;
    unsigned down_tex, down_fbo;
    int down_w, down_h;
    unsigned hist_tex, hist_fbo;
    int hist_w, hist_h;
    int reads_history;
};

struct PfxStage {
    PfxChain chain;
    int loaded, failed;
    uint64_t start;  // performance counter at the first run; 0 not yet
    PfxPassGl pass[PFX_MAX_PASSES];
};

// A region of a rendering surface the picture came from.
struct GlPostSource {
    int valid;
    unsigned fbo, rb;
    int tw, th;             // the surface's size in pixels
    int x0, y0, x1, y1;     // the region in pixels, rows top first
};

// Per source slot (0 the presented surface, 1 a centre copy): the mask or
// depth copy of that surface.
struct GlPostSlot {
    unsigned tex, fbo, rb;
    int w, h;
};

struct GlPostLive {
    char name[PFX_NAME_LEN];
    float v[4];
};

struct GlPost {
    PfxStage stage[GL_POST_STAGES];
    float bloom = 0.0f, bloom_thr = 0.55f;
    char user_path[1024];
    int user_env;  // PSX_POST_SHADER was latched into the path
    char user_status[192];
    unsigned copy_tex, copy_fbo;
    int copy_w, copy_h;
    unsigned mask_tex, mask_fbo, depth_tex, depth_fbo;
    int mask_w, mask_h, depth_w, depth_h, mask_ok, depth_ok;
    unsigned mask_prog, mask_map_prog, depth_map_prog;
    int mask_failed;
    GlPostSource src, ctr;
    float ctr_x0, ctr_x1;
    GlPostSlot smask[2], sdepth[2];
    int bcls_on;             // draws mark bloom sources in stencil bit 1
    int depth_on;            // draws keep depth for the chains
    int pgxp_render_wanted;  // some feature wants PGXP draw data
    uint64_t builds, reused, bloom_passes, paa_passes;
    uint64_t cost_samples;
    double cost_us;
};

extern GlPost g_glpost;

// Settings back to their defaults, every chain dropped (no GL calls).
void gl_post_reset(void);
// Forgets the GL objects (the context is going away with them).
void gl_post_release(void);

// 1 when the presenter must run the pipeline: bloom above 0, a user preset
// path, or post anti-aliasing chosen.
int postfx_wanted(void);
// The surface region about to be presented (fbo with tex, a rectangle in
// units of units_w x units_h over the texture).
void postfx_note_source(unsigned fbo, unsigned tex, int units_w, int units_h, int x, int y, int w, int h);
// The pipeline over the window rectangle (x, y, w, h), origin lower left.
// remap 0 reuses the maps of the last present; real 0 for generated frames.
void postfx_present(int remap, int real, int x, int y, int w, int h);
// Loads one stage's chain; 1 when loaded.
int pfx_stage_load(int stage);
// Re-derives the demand flags after a setting changed.
void pfx_mask_wanted_update(void);

// The prologue a pass text is compiled after (declarations of the fixed
// inputs, the samplers and the preset uniforms the text does not declare).
// Returns a malloc'ed text or null.
char* pfx_compose_fragment(const PfxPass* pass);

// Intermediate textures: format 1 RGBA16F, -2 R16F, -1 R8, else RGBA8.
void pfx_tex_alloc(unsigned* tex, int w, int h, int format, int nearest);

// The settings.
void gl_renderer_set_post_shader(const char* path);
int gl_renderer_post_shader_loaded(void);
// Returns the mask demand after the change.
int gl_renderer_set_bloom(float strength);
float gl_renderer_get_bloom(void);

struct GlBloomStats {
    float strength, threshold;
    int64_t bloom_presents;
    uint64_t cpu_samples;
    double cpu_mean_us, gpu_mean_us;
    uint64_t gpu_samples;
    uint64_t reused_passes;
};
void gl_renderer_bloom_debug(float strength, float threshold, GlBloomStats* out);
// "path", "status" and "uniforms" as JSON members; the characters written,
// 0 when they do not fit.
int gl_renderer_post_shader_debug(char* buf, int size);
// A live override of every preset uniform of that name.
extern "C" void psx_host_set_post_uniform(const char* name, float a, float b, float c, float d);
