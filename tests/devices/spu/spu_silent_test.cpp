// Voices that are not playing are stepped over a batch on their own, ahead
// of the sample loop: the same samples, sound RAM, state, events and
// interrupt as rendering every voice sample by sample, in scenes where the
// order of their fetches among the batch's other accesses matters.
#include <functional>

#include "spu_test_support.h"

namespace {

using namespace spu_test;
using spu::g;

constexpr uint32_t kEon = 0x1F801D98u;
constexpr uint32_t kNon = 0x1F801D94u;
constexpr uint32_t kRevBase = 0x1F801DA2u;

struct Outcome {
    std::vector<int16_t> out;
    std::vector<uint8_t> state;
    std::vector<SpuEvent> events;
    uint32_t irq = 0;
};

// n blocks of varied nibbles at addr, the first marking the loop start and
// the last ending it (flags 3 repeats, 1 stops)
void put_loop(uint32_t addr, uint32_t n, uint8_t end_flags, uint32_t seed)
{
    for (uint32_t b = 0; b < n; ++b) {
        std::vector<int> nib(28);
        for (int k = 0; k < 28; ++k) nib[k] = (int)((seed * 7u + b * 13u + (uint32_t)k * 5u) % 16u);
        const uint8_t flags = (uint8_t)((b == 0 ? 4u : 0u) | (b + 1 == n ? end_flags : 0u));
        const std::vector<uint8_t> blk = adpcm_block((uint8_t)(0x10u * (b % 4u) + 2u), flags, nib);
        for (size_t i = 0; i < blk.size(); ++i) g.ram[(addr + 16u * b + i) & spu::kRamMask] = blk[i];
    }
}

void play(uint32_t n, uint32_t addr, uint16_t pitch)
{
    spu_write(voice_reg(n, 0), 0x3FFFu);
    spu_write(voice_reg(n, 1), 0x2000u);
    spu_write(voice_reg(n, 2), pitch);
    spu_write(voice_reg(n, 3), (uint16_t)(addr >> 3));
    spu_write(voice_reg(n, 4), 0x00FFu);
    spu_write(voice_reg(n, 5), 0x1FC0u);
    spu_write(kKeyOn, 1u << n);
}

// keyed on and released to nothing: the voice goes on fetching, unheard
void silent(uint32_t n, uint32_t addr, uint16_t pitch)
{
    play(n, addr, pitch);
    spu_write(kKeyOff, 1u << n);
    g.voices[n].active = 0;
}

void common()
{
    spu_write(kMainL, 0x3FFFu);
    spu_write(kMainR, 0x3FFFu);
    for (uint32_t a = 0x2000; a < 0x7000; a += 0x400) put_loop(a, 4, 3, a >> 10);
    silent(0, 0x2000, 0x1000);
    silent(3, 0x2400, 0x3FFF);
    silent(4, 0x2800, 0x0123);
    silent(5, 0x7FFF0, 0x1000);  // runs off the end of RAM into the capture area
    spu_write(voice_reg(5, 1), 0x8040u);  // and sweeps slowly up to there
    silent(7, 0x2C00, 0x0800);
    spu_write(voice_reg(7, 0), 0x8020u);  // sweeps on a silent voice
    spu_write(voice_reg(7, 1), 0xB010u);
    silent(8, 0x3000, 0x2000);
    silent(13, 0x3C00, 0x0000);  // no pitch: never fetches again
    silent(14, 0x4000, 0x0FFF);
    spu_write(kNon, 1u << 8);
    play(6, 0x3400, 0x1000);
}

struct Scene {
    const char* name;
    std::function<void()> build;
    bool irq = false;
};

const Scene kScenes[] = {
    {"free RAM only", [] { spu_write(kCtrl, 0x8000u); }},
    {"loop in the capture area",
     [] {
         play(1, 0x3800, 0x1800);  // voice 1 is captured at 0x800
         silent(9, 0x0800, 0x1000);
         spu_write(kCtrl, 0x8000u);
     }},
    {"loop in the reverb's work area",
     [] {
         spu_write(kRevBase, 0xD000u);  // 0x68000 to the end
         const uint32_t regs[][2] = {{0x1F801DC4u, 0x6000u}, {0x1F801DC6u, 0x5000u}, {0x1F801DC8u, 0x7000u},
                                     {0x1F801DD4u, 0x0180u}, {0x1F801DD8u, 0x0100u}, {0x1F801DFCu, 0x7FFFu},
                                     {0x1F801DFEu, 0x7FFFu}, {0x1F801D84u, 0x4000u}, {0x1F801D86u, 0x4000u}};
         for (const auto& r : regs) spu_write(r[0], r[1]);
         put_loop(0x68C00, 3, 3, 9);
         g.ram[0x68C00 + 1] = 0;  // the loop start stays the key-on address
         silent(10, 0x68C00, 0x1000);
         spu_write(kEon, 1u << 6);
         spu_write(kCtrl, 0x8080u);
     }},
    {"fetch that hits the interrupt address",
     [] {
         put_loop(0x5800, 1, 3, 2);  // voice 11 ends a loop every block
         play(11, 0x5800, 0x1000);
         silent(12, 0x6000, 0x0700);
         spu_write(kIrqAddr, 0x6030u >> 3);
         spu_write(kCtrl, 0x8040u);
     },
     true},
};

class SpuSilentAhead : public SpuTest {
protected:
    void TearDown() override
    {
        spu::mixer_set_silent_ahead(true);
        SpuTest::TearDown();
    }

    Outcome run(const Scene& scene, bool ahead)
    {
        SpuTest::SetUp();
        spu_event_reset();
        spu::mixer_set_silent_ahead(ahead);
        common();
        scene.build();
        Outcome o;
        for (uint32_t n : {5000u, 1u, 27u, 2100u}) {  // whole batches and parts
            run_samples(n);
            const std::vector<int16_t> part = pop_all();
            o.out.insert(o.out.end(), part.begin(), part.end());
        }
        o.state.resize(spu_snapshot_bytes());
        spu_snapshot_write(o.state.data());
        o.events.resize(spu_event_total());
        o.events.resize(spu_event_get(o.events.data(), (uint32_t)o.events.size()));
        o.irq = i_stat;
        return o;
    }
};

TEST_F(SpuSilentAhead, SameSamplesStateEventsAndInterruptAsSampleBySample)
{
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const Outcome ref = run(scene, false), fast = run(scene, true);
        ASSERT_EQ(ref.out.size(), 2u * 7128u);
        EXPECT_TRUE(ref.out == fast.out) << "output samples";
        EXPECT_TRUE(ref.state == fast.state) << "sound RAM, registers or voice state";
        EXPECT_EQ(ref.irq, fast.irq);
        EXPECT_EQ((ref.irq >> PSX_IRQ_SPU) & 1u, scene.irq ? 1u : 0u);
        ASSERT_EQ(ref.events.size(), fast.events.size());
        ASSERT_FALSE(ref.events.empty()) << "the playing voices loop";
        for (size_t i = 0; i < ref.events.size(); ++i) {
            const SpuEvent &a = ref.events[i], &b = fast.events[i];
            EXPECT_TRUE(a.kind == b.kind && a.voice == b.voice && a.value == b.value && a.adsr == b.adsr)
                << "event " << i;
        }
    }
}

}  // namespace
