// Planning of interpolation render passes: how many in-between images fit
// into one guest frame and at which phases (Q16 fractions of the frame,
// 1..65535), a robust cost estimate of one pass, the time budget, which
// stored generation to show or overwrite, and whether a published stereo
// pair is still fresh. Pure functions over records the renderer owns;
// times are performance-counter ticks unless named otherwise.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RenderPassPlanInput {
    double first_present; // time of the next host present
    double present_step;  // interval between host presents (> 0)
    double frame_start;   // start of the guest frame to fill
    double frame_length;  // its length (> 0)
    double cost;          // one pass (0 or less: not measured)
    double budget;        // time for passes (negative: no limit)
    uint32_t max_phases;
} RenderPassPlanInput;

typedef struct RenderPassCost {
    double estimate;
    double samples[3];
    uint32_t sample_count; // the estimate is valid from 3
    uint32_t warmup_skips;
    uint32_t plans_since_measure;
    uint32_t window;  // plans until the next re-measurement (0: 30)
    double reference; // estimate when a re-measurement began (0: none)
} RenderPassCost;

// Phases are written to phases[0..15]; wanted (optional) gets the number
// of candidates.
uint32_t render_pass_plan_phases(const RenderPassPlanInput* in, uint16_t* phases, uint32_t* wanted);
int render_pass_select(const uint32_t* stamps, uint32_t count, double x, uint32_t* lower, uint32_t* upper,
                       float* fraction);
int render_pass_gen_select(const uint32_t* stamps, uint32_t count, double x, uint32_t* lower, uint32_t* upper,
                           float* fraction);
int render_pass_gen_select_mode(const uint32_t* stamps, uint32_t count, double x, int hold, uint32_t* lower,
                                uint32_t* upper, float* fraction);
int render_pass_generation_oldest(uint32_t mask, const uint32_t* stamps, uint32_t count);
int render_pass_generation_write(int current, uint32_t occupied, const uint32_t* stamps, uint32_t count);
int render_pass_gen_flip_matches(int other_flip, int32_t stored_x, int32_t stored_y, uint32_t stored_path,
                                 uint32_t stored_w, uint32_t stored_h, int32_t x, int32_t y, uint32_t path,
                                 uint32_t w, uint32_t h);
double render_pass_ema(double old, double sample);
void render_pass_cost_add(RenderPassCost* cost, double sample, int warmup);
double render_pass_cost_estimate(const RenderPassCost* cost);
int render_pass_cost_note_plan(RenderPassCost* cost);
double render_pass_budget(double spare, double prior, double frame, double share);
int render_pass_stereo_pair_fresh(uint64_t pair_cycle, uint64_t now_cycle, uint64_t vblank_cycles);

// The share of a frame passes may take, from PSX_RENDER_PASS_BUDGET
// (a whole percentage 5..100; anything else: 80).
double render_pass_budget_share(void);

#ifdef __cplusplus
}
#endif
