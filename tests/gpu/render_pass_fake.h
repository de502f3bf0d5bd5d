// A stand-in for the OpenGL renderer's render-pass entry points: every
// pass can run, begins and ends are recorded, and a test can make the
// renderer leak VRAM writes, advance its clock or fail a step.
#pragma once
#include <cstring>
#include <vector>

#include "cg_harness.h"
#include "gpu/gpu_core.h"
#include "gpu/render_transaction.h"
#include "support/switches.h"

namespace fake_gl {

struct State {
    int verdict = 0;
    int begin_ok = 1;
    int publish_ok = 1;
    int readback_ok = 1;
    uint32_t leaks = 0;
    uint64_t ticks = 0;
    uint32_t prims = 0;
    int begins = 0, ends = 0, publishes = 0, stage_resets = 0;
    std::vector<int> unchanged; // the unchanged flag of each begin
    std::vector<int> kept;      // the keep flag of each end
    void (*after_restore)() = nullptr; // from the VRAM check, after the restore
};
inline State g;

inline int verdict() { return g.verdict; }
inline int pass_begin(int, int, int, int, int, uint32_t, int unchanged) {
    ++g.begins;
    g.unchanged.push_back(unchanged);
    return g.begin_ok;
}
inline void pass_end(uint32_t, int keep) {
    ++g.ends;
    g.kept.push_back(keep);
}
inline int lv_begin(int, int, int, int) {
    ++g.begins;
    return g.begin_ok;
}
inline int lv_end(int keep) {
    ++g.ends;
    g.kept.push_back(keep);
    return keep;
}
inline int stereo_begin(int, int, int, int, int unchanged) {
    ++g.begins;
    g.unchanged.push_back(unchanged);
    return g.begin_ok;
}
inline int stereo_end(int, int keep) {
    ++g.ends;
    g.kept.push_back(keep);
    return 1;
}
inline void diag(RenderPassGlDiag* d) {
    std::memset(d, 0, sizeof *d);
    d->reason = "fake_refused";
    d->status = 7;
}
inline uint32_t leaks() { return g.leaks; }
inline int verify_vram() {
    if (g.after_restore) g.after_restore();
    return 1;
}
inline uint64_t ticks() { return g.ticks; }
inline uint64_t frequency() { return 1000; } // one tick per ms
inline void note_cost(uint64_t) {}
inline void nothing() {}
inline uint32_t plan(uint32_t period, uint32_t, uint32_t* phases, uint32_t max, uint32_t* wanted) {
    *wanted = period;
    uint32_t n = 0;
    for (uint32_t i = 1; i < period && n < max; ++i) phases[n++] = 65536u * i / period;
    return n;
}
inline void flip(int) {}
inline void stage_reset() { ++g.stage_resets; }
inline int publish(uint64_t, uint64_t, const int32_t[2][3]) {
    ++g.publishes;
    return g.publish_ok;
}
inline int readback(int w, int h, uint8_t* px) {
    std::memset(px, 0xAB, (size_t)w * h * 8);
    return g.readback_ok;
}
inline int presentation(int) { return 1; }
inline void counts(uint32_t* prims, uint32_t* tex, uint32_t* word) {
    *prims = g.prims;
    *tex = 0;
    *word = 0;
}

inline const RenderPassRendererRow kRow = {
    verdict, verdict, verdict, pass_begin, pass_end, lv_begin, lv_end, stereo_begin, stereo_end, diag, leaks,
    verify_vram, ticks, frequency, note_cost, nothing, plan, flip, nothing, stage_reset, publish, readback,
    presentation, counts,
};

inline void install() {
    g = State{};
    render_pass_renderer_row_set(&kRow);
}

// A fresh machine with the transaction's rows and this renderer installed.
inline void fresh_machine(CPUState& cpu) {
    cg_harness_reset_machine(cpu);
    gpu_init();
    render_pass_install();
    install();
    render_pass_reset_session();
}

// The neutral renderer and the switches the tests set back.
inline void restore() {
    for (const char* name : {"PSX_RENDER_PASS_VERIFY", "PSX_RENDER_PASS_WATCHDOG", "PSX_STEREO_BASELINE",
                             "PSX_STEREO_SHED_BUDGET_MS", "PSX_FRAME_TRACE"})
        psxtest::set_switch(name, nullptr);
    render_pass_renderer_row_set(nullptr);
    render_pass_reset_session();
}

}  // namespace fake_gl
