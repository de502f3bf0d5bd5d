// The present thread and its slots. The thread that holds the main GL
// context draws each finished frame into an off-screen slot and submits
// it; the present thread, on a second context sharing objects with the
// first, copies the slot to the window and swaps. pt_* is the slot machine
// (no GL); gl_pt_* and pt_target_fbo are the renderer's side of it.
#pragma once
#include <stdint.h>

struct PresentThreadConfig {
    int32_t slots; // 2..4
    int (*context)(void* ctx, int on);
    // presents slot with the submitted payload; returns a resource the
    // producer receives when the slot is current again
    uint64_t (*present)(void* ctx, int slot, uint64_t payload);
    void (*dispose)(void* ctx, uint64_t resource);
    void* ctx;
};

struct PresentThreadStats {
    uint64_t submits, presents, waits, wait_ns, present_ns, present_ns_max;
    int32_t slots, queued_high;
};

int pt_start(const PresentThreadConfig* config);
int pt_stop(void);
int pt_running(void);
int pt_current(void);
// Queues the current slot; returns the next current slot (-1 when not
// running). resource and wait_ns may be null.
int pt_submit(uint64_t payload, uint64_t* resource, uint64_t* wait_ns);
void pt_drain(void);
void pt_get_stats(PresentThreadStats* out);

// The renderer's side (with the main context current).
// Makes the shared context and starts the thread; 0 leaves swaps where
// they are (the reason printed).
int gl_pt_begin(int slots);
void gl_pt_end(void);
int gl_pt_on(void);
// The current slot's framebuffer, made or resized to the window; 0 off.
unsigned pt_target_fbo(void);
// Binds like glBindFramebuffer, with the window redirected to the slot.
void gl_bind_fb_redirect(unsigned target, unsigned fbo);
// In place of the window swap: the slot goes to the present thread.
void gl_pt_swap(void);
