// Cost of the sound processor's mixing loop: 24 looping voices at assorted
// pitches with reverb writes on, as a multiple of real time (guest audio
// seconds rendered per host second), and the host cost of one sample; the
// same with the shadow mixer and its verifier running.
#include <chrono>
#include <cstdio>
#include <vector>

#include "devices/spu/spu.h"
#include "devices/spu/spu_shadow.h"
#include "psx_guest_clock.h"

namespace {

void setup()
{
    psx_cycle_count = 0;
    spu_init();
    spu_catch_up();
    // one ADPCM block of busy nibbles at 0x1000 that loops on itself:
    // filter 2, shift 6; flags loop start, end and repeat
    spu_write(0x1F801DA6u, 0x1000u >> 3);
    const uint16_t block[8] = {0x0726u, 0x3A7Fu, 0xC6E1u, 0x5B92u, 0x0FD3u, 0x81ACu, 0x6E47u, 0x29B5u};
    for (uint16_t w : block) spu_write(0x1F801DA8u, w);
    for (uint32_t v = 0; v < 24; ++v) {
        const uint32_t base = 0x1F801C00u + 16u * v;
        spu_write(base + 0, 0x1800u);
        spu_write(base + 2, 0x1000u);
        spu_write(base + 4, (uint16_t)(0x0400u + 0x0200u * (v % 7)));
        spu_write(base + 6, 0x1000u >> 3);
        spu_write(base + 8, 0x80FFu);  // exponential attack, sustain level 15
        spu_write(base + 10, 0x1FC0u); // hold
    }
    // a reverb work area of 64 KiB with every stage in use
    const struct {
        uint32_t addr;
        uint16_t value;
    } rv[] = {
        {0x1F801DA2u, 0xE000u}, {0x1F801DC0u, 0x00E3u}, {0x1F801DC2u, 0x00A9u}, {0x1F801DC4u, 0x6F60u},
        {0x1F801DC6u, 0x4FA8u}, {0x1F801DC8u, 0xBCE0u}, {0x1F801DCAu, 0x4510u}, {0x1F801DCCu, 0xBEF0u},
        {0x1F801DCEu, 0xB4C0u}, {0x1F801DD0u, 0x5280u}, {0x1F801DD2u, 0x4EC0u}, {0x1F801DD4u, 0x0904u},
        {0x1F801DD6u, 0x076Bu}, {0x1F801DD8u, 0x0824u}, {0x1F801DDAu, 0x065Fu}, {0x1F801DDCu, 0x07A2u},
        {0x1F801DDEu, 0x0616u}, {0x1F801DE0u, 0x076Cu}, {0x1F801DE2u, 0x05EDu}, {0x1F801DE4u, 0x05ECu},
        {0x1F801DE6u, 0x042Eu}, {0x1F801DE8u, 0x050Fu}, {0x1F801DEAu, 0x0305u}, {0x1F801DECu, 0x0462u},
        {0x1F801DEEu, 0x02B7u}, {0x1F801DF0u, 0x042Fu}, {0x1F801DF2u, 0x0265u}, {0x1F801DF4u, 0x0264u},
        {0x1F801DF6u, 0x01B2u}, {0x1F801DF8u, 0x0100u}, {0x1F801DFAu, 0x0080u}, {0x1F801DFCu, 0x8000u},
        {0x1F801DFEu, 0x8000u}, {0x1F801D84u, 0x3000u}, {0x1F801D86u, 0x3000u}, {0x1F801D98u, 0xFFFFu},
        {0x1F801D9Au, 0x00FFu}, {0x1F801D80u, 0x3FFFu}, {0x1F801D82u, 0x3FFFu}, {0x1F801DAAu, 0xC080u},
    };
    for (const auto& r : rv) spu_write(r.addr, r.value);
    spu_write(0x1F801D88u, 0xFFFFu);
    spu_write(0x1F801D8Au, 0x00FFu);
}

// Best of three runs of four guest seconds; the active voices at the end.
double run(uint32_t seconds, uint32_t* active)
{
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        setup();
        std::vector<int16_t> sink(2 * SPU_OUT_RING_FRAMES);
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t frame = 0; frame < seconds * 60; ++frame) {
            psx_cycle_count += PSX_CYCLES_PER_SECOND / 60;
            spu_catch_up();
            spu_output_pop(sink.data(), SPU_OUT_RING_FRAMES);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
        SpuGlobalState gs;
        spu_get_global_state(&gs);
        *active = gs.active_mask;
    }
    return best;
}

}  // namespace

int main()
{
    constexpr uint32_t kSeconds = 4;
    const double samples = kSeconds * 44100.0;
    uint32_t active = 0, active_shadow = 0;
    spu_shadow_set_enabled(0);
    const double best = run(kSeconds, &active);
    // the enhanced path: taps, the float mix and the verifier on top
    spu_shadow_set_enabled(1);
    const double shadow = run(kSeconds, &active_shadow);
    spu_shadow_set_enabled(0);
    std::printf("spu_mix_24_voices_reverb_realtime %.1f x\n", kSeconds / best);
    std::printf("spu_mix_24_voices_reverb_per_sample %.1f ns\n", best * 1e9 / samples);
    std::printf("spu_mix_24_voices_reverb_shadow_realtime %.1f x\n", kSeconds / shadow);
    std::printf("spu_mix_24_voices_reverb_shadow_per_sample %.1f ns\n", shadow * 1e9 / samples);
    std::printf("spu_mix_active_voices %u voices\n", (unsigned)__builtin_popcount(active));
    return active == 0xFFFFFFu && active_shadow == 0xFFFFFFu ? 0 : 1;
}
