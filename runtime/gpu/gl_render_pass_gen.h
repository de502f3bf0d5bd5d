// Render-pass generations on the OpenGL renderer: three slots of images of
// one guest frame each (image 0 the real frame, then the in-between images
// the passes leave, ordered by their 16.16 stamps), which slot is written,
// promoted and shown, the presents of hold-mode blending served from them,
// the planning of pass phases against a time budget, the cost of passes,
// and the dumps of generations. Also the stereo eye staging the begin of
// an eye transaction notes its rectangle in. GL thread.
#pragma once
#include <stdint.h>

struct GlPassBeginDiag;

constexpr int kPassGenSlots = 3;
constexpr int kPassGenImages = 17;

struct PassGeneration {
    int valid, shown;
    uint64_t stamp, cycle;
    int32_t crop[4], rect[4];
    int32_t cap_w, cap_h, source_path;
    int wide; // captured from the wide target keyed at crop x
    uint32_t count;
    uint32_t thresholds[kPassGenImages];
    uint32_t span;
    int flip_shown;
    double start_time, span_time;
};

struct PassGenState {
    PassGeneration gen[kPassGenSlots];
    unsigned tex[kPassGenSlots][kPassGenImages];
    int alloc_n[kPassGenSlots], alloc_w[kPassGenSlots], alloc_h[kPassGenSlots];
    int cur = -1, write = -1, promote = -1;
    // the last VRAM present's rectangle against the display origin: what a
    // render pass shows of its rectangle
    int crop_set;
    int32_t crop_dx, crop_dy, crop_w, crop_h;
    uint64_t order;
    int flip_shown;
    unsigned fbo;
    uint64_t promotions, presents, blends, late, early, expired, unmatched, rewarms;
    // planning and cost
    uint64_t idle_last, present_last, pass_last, intervals_last, pass_accum, pass_total;
    int cost_w, cost_h;
    uint64_t plans, starved;
    uint64_t plan_diag[12];
    // dumps
    char dump_dir[400];
    int dump_left;
    uint64_t dump_gen;
};

extern PassGenState g_glpgen;

// Image budget of one slot for w x h images: min(17, 2^28 / (12 w h)).
int pass_gen_budget(int w, int h);
// Makes sure the slot holds count RGBA8 textures of w x h; 0 refused
// ("generation_slot_cap") or a texture failed ("generation_texture").
int pass_gen_reserve(int slot, int count, int w, int h);

// The begin's part: choose the slot written (step 2), open a new
// generation there, or check the open one still takes images. A refusal
// reason, or null.
void pass_gen_choose_write(GlPassBeginDiag* d);
// crop: the part of the rectangle the images show (VRAM pixels).
const char* pass_gen_open(int x, int y, int w, int h, const int32_t crop[4], int cap_w, int cap_h, int span_frames,
                          int wide);
// A VRAM present of (x, y, w, h) on the emulation thread: its crop.
void pass_gen_note_present_crop(int x, int y, int w, int h);
const char* pass_gen_check_write(int x, int y, int w, int h);
// The end's part: the pass image under its stamp.
void pass_gen_keep(uint32_t stamp);

// At each new captured frame: which generation is promoted next.
void pass_gen_choose_next(int32_t origin_x, int32_t origin_y);
// At the start of an interval (frame start and end of its schedule).
void pass_gen_promote(double frame_start, double frame_end);
// One present at time t from the current generation; 1 when presented.
int pass_gen_present(double t);
// All slots empty, nothing to promote (the blend reset).
void pass_gen_clear(void);
void pass_gen_reset(void);

// Plans phases (16.16) of the frame offset frames after the current one,
// lasting frames; returns how many.
uint32_t gl_renderer_pass_plan(uint32_t frames, uint32_t offset, uint32_t* phases, uint32_t capacity,
                               uint32_t* candidates);
int gl_renderer_pass_note_cost(uint64_t ticks);
int gl_renderer_pass_service_presents(void);
// Plan count, frame, plans starved by a zero budget, then idle, present,
// pass, twice the present cost, slack, frame length, cost and budget in
// microseconds, then the candidates (low word) and the planned count.
void gl_renderer_pass_plan_diag(uint64_t out[12]);
int gl_renderer_pass_set_flip_shown(int shown);
// Arms dumps of the next count generations into dir (a folder beside the
// program under a bare name); anything else disarms. 1 when armed.
int gl_renderer_pass_dump_arm(const char* dir, int count);
int gl_renderer_pass_image_textures(uint64_t* bytes);

struct GlPassDiag {
    uint64_t promotions, presents, blends, expired, unmatched, early;
    double cost_us;
    uint32_t images;
    uint64_t late, rewarms;
};
uint64_t gl_renderer_pass_diag(GlPassDiag* out);

// Writes every image of the slot as a PNG into the armed dump folder.
void pass_dump_generation(int slot);
// 1 when name may name a dump folder: not empty, at most 399 characters,
// no separator, drive colon or "..".
int gl_dump_name_ok(const char* name);
// Arms count dumps into the folder name (null, a bad name or count <= 0
// disarm); the count armed.
int gl_dump_arm(char folder[400], int* left, const char* name, int count);
// Writes RGB rows (top first) as dumps/<folder>/<file> beside the program,
// creating the file exclusively; 0 when it cannot.
int gl_dump_write_png(const char* folder, const char* file, const uint8_t* rgb, int w, int h);

// Stereo staging (gl_stereo_pair.cpp).
void gl_stereo_note_rect(int x, int y, int w, int h);
void gl_stereo_state_reset(void);
