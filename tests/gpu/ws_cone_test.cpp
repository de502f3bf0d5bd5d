// Angle widening and the aspect cone: widened half-angles at an angle
// site, and the cone's keep and reject decisions with the guard band,
// hysteresis across frames and the object-queue guard.
#include "core/diag_sink.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

class WsCone : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        s = snippet_load("ws_sites");
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 1);  // M160 = 53
    }
    Snippet s;
};

TEST_F(WsCone, WidenedHalfAngles) {
    struct Case {
        int32_t a, extra, out;
    } cases[] = {{512, 53, 604}, {0, 53, 0}, {2000, 53, 1023}, {-5, 53, 1023}, {512, 0, 512}, {1023, 53, 1023}};
    for (const Case& c : cases) EXPECT_EQ(psx_ws_widen_angle_q12(c.a, c.extra), c.out) << c.a << " " << c.extra;
}

TEST_F(WsCone, AngleSiteInTheInterpreter) {
    const uint32_t a = s.at("s_angle"), w = ram_word(a);
    gpu_ws_set_angle_sites(&a, &w, 1);
    EXPECT_EQ(run(s, "s_angle"), 604u);
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.angle_calls, 1u);
    EXPECT_EQ(d.angle_max_vanilla, 512u);
    EXPECT_EQ(d.angle_max_widened, 604u);
    gpu_ws_set_full_2d(0);  // shown at 4:3: the game's own angle
    EXPECT_EQ(run(s, "s_angle"), 512u);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.angle_43_identity, 1u);
    gpu_ws_configure(4, 3, 0, 0, 0);
    EXPECT_EQ(run(s, "s_angle"), 512u);
}

TEST_F(WsCone, Containment) {
    // forward along z (Q12), a 45-degree half-angle
    EXPECT_TRUE(psx_ws_aspect_cone_contains(0, 1000, 0, 0, 4096, 0, 724, 0));
    EXPECT_FALSE(psx_ws_aspect_cone_contains(0, -1000, 0, 0, 4096, 0, 724, 53));  // behind
    EXPECT_TRUE(psx_ws_aspect_cone_contains(950, 1000, 0, 0, 4096, 0, 724, 0));
    EXPECT_FALSE(psx_ws_aspect_cone_contains(1100, 1000, 0, 0, 4096, 0, 724, 0));
    EXPECT_TRUE(psx_ws_aspect_cone_contains(1100, 1000, 0, 0, 4096, 0, 724, 53));
    EXPECT_FALSE(psx_ws_aspect_cone_contains(0, 1000, 0, 0, 4096, 0, 1024, 0));  // threshold out of range
    EXPECT_FALSE(psx_ws_aspect_cone_contains(0, 1000, 0, 0, 0, 4096, 724, 0));   // no horizontal forward
}

// One cone site with the game rejecting (status 1) an object at x, z = 1000.
class WsConeSite : public WsCone {
protected:
    static constexpr uint32_t kForward = 0x80180000u, kQueue = 0x80180010u, kObject = 0x80180100u;
    void arm(int queue_guard, int hysteresis) {
        ram_set_word(kForward, 0x10000000u);  // x 0, z 4096
        ram_set_word(kForward + 4, 0);
        ram_set_word(kObject, 2);  // type 2
        pc = s.at("s_cone");
        const uint32_t word = ram_word(pc), obj = 8, x = 9, z = 10, y = 11;
        const uint32_t queues[3] = {kQueue, 0, 0}, caps[3] = {10, 0, 0}, masks[3] = {1u << 2, 0, 0};
        const int32_t thr = 724, guard = queue_guard;
        gpu_ws_set_aspect_cone(&pc, &word, &thr, &obj, &x, &z, &y, &guard, 1, kForward, nullptr, 0, hysteresis, 2,
                               queues, caps, masks);
    }
    uint32_t decide(int32_t x, uint32_t object = kObject) {
        return (uint32_t)ws_aspect_cone_result(pc, 1, object, x, 1000, 0);
    }
    uint32_t pc = 0;
};

// A cull guard of 20 pixels: the visible cone is widened by 53, the guard
// band reaches to 73 and the hysteresis 20 beyond it.
TEST_F(WsConeSite, GuardBandHysteresisAndReject) {
    gpu_ws_set_cull_guard_pixels(20);
    arm(0, 20);
    EXPECT_EQ(decide(900), 0u);   // inside the widened cone
    EXPECT_EQ(decide(1400), 0u);  // the guard band, no queue guard
    ++s_frame_count;
    EXPECT_EQ(decide(1500), 0u);  // past the band, within the hysteresis
    ++s_frame_count;
    EXPECT_EQ(decide(1700), 1u);  // beyond: rejected and forgotten
    EXPECT_EQ(decide(1500), 1u);  // no longer kept: the band alone decides
    EXPECT_EQ((uint32_t)ws_aspect_cone_result(pc, 0, kObject, 5000, 1000, 0), 0u);  // the game keeps it
    GpuWsConeSiteDebug d{};
    ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(pc | 0xA0000000u, &d), 1);
    EXPECT_EQ(d.address, (pc & 0x1FFFFFFFu) | 0x80000000u);
    // calls, identity, vanilla, visible, guard, hysteresis, outside, queue
    const uint64_t want[8] = {6, 0, 1, 1, 1, 1, 2, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(d.counters[k], want[k]) << k;
    // shown at 4:3: the game's result, counted as identity
    gpu_ws_set_full_2d(0);
    EXPECT_EQ(decide(900), 1u);
}

TEST_F(WsConeSite, QueueGuardAtTheEdge) {
    gpu_ws_set_cull_guard_pixels(20);
    arm(1, 0);
    ram_set_word(kQueue, 7);  // capacity 10, reserve 2: 8 may be filled
    EXPECT_EQ(decide(1400), 0u);
    ram_set_word(kQueue, 8);
    EXPECT_EQ(decide(1400), 1u);
    EXPECT_EQ(decide(900), 0u);       // well inside: the queue is not asked
    EXPECT_EQ(decide(1400, 0), 1u);  // no object record
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.cone_highwater[0], 8u);
    EXPECT_EQ(d.cone[7], 2u);
}

TEST_F(WsConeSite, SiteInTheInterpreter) {
    arm(0, 0);
    cpu_reset(cpu);
    cpu.gpr[8] = kObject;
    cpu.gpr[9] = 1300;
    cpu.gpr[10] = 1000;
    cpu.gpr[4] = 5, cpu.gpr[5] = 1;  // 5 < 1 is false: the game keeps it
    EXPECT_EQ(step_until(cpu, pc, kReturnPc), kReturnPc);
    EXPECT_EQ(cpu.gpr[2], 0u);
    cpu.gpr[4] = 0;  // 0 < 1: the game's status 1, the band keeps it
    step_until(cpu, pc, kReturnPc);
    EXPECT_EQ(cpu.gpr[2], 0u);
    cpu.gpr[9] = 3000;
    step_until(cpu, pc, kReturnPc);
    EXPECT_EQ(cpu.gpr[2], 1u);
}

}  // namespace
