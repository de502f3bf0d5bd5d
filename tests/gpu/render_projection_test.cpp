// Projection capture and replay: two captured frames are matched command by
// command, and inside a render pass each matched command gets the pose
// blended between them; large rotations are rejected; a reset empties
// every history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "devices/gte/gte.h"
#include "gpu/render_transaction.h"
#include "psx_guest_clock.h"
#include "psx_mod_render.h"

namespace {

// The low six bits, 0x01, are the coprocessor's opcode for RTPS.
constexpr uint32_t kRtps = 0x00180001u;

// Rotation about z by angle, translation t, in the coprocessor's packed
// control registers.
void load_pose(CPUState& c, double angle, int32_t tx) {
    // Matrix entries are fixed point with 4096 as 1.0: an angle of 0.5 gives cs = 3595 and sn =
    // 1964.
    const int16_t cs = (int16_t)std::lround(4096 * std::cos(angle));
    const int16_t sn = (int16_t)std::lround(4096 * std::sin(angle));
    const int16_t m[9] = {cs, (int16_t)-sn, 0, sn, cs, 0, 0, 0, 4096};
    // Two entries share a register, the earlier one in the low half, so cs is the low half of
    // register 0 and sn the high half of register 1, where replay reads them back. The uint16_t
    // casts keep a negative low entry from setting the upper half's bits.
    for (int i = 0; i < 4; ++i) c.gte_ctrl[i] = (uint16_t)m[2 * i] | ((uint32_t)(uint16_t)m[2 * i + 1] << 16);
    c.gte_ctrl[4] = (uint16_t)m[8];
    // Registers 5 to 7 hold the translation. Only x varies, so tx alone shows how far a replay
    // blended.
    c.gte_ctrl[5] = (uint32_t)tx;
    c.gte_ctrl[6] = 0;
    c.gte_ctrl[7] = 1000;
}

class Projection : public ::testing::Test {
protected:
    CPUState cpu{};
    ProjectionHistory* h = nullptr;
    void SetUp() override {
        // The return address and the vertex are set once for the fixture, so captured commands
        // differ only in the pose that load_pose writes.
        cpu.gpr[31] = 0x80012340u;
        cpu.gte_data[0] = 0x00100020u;
        cpu.gte_data[1] = 0x30;
        h = psx_projection_create(16);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        // Some tests end with a replay still open and the flag set; it is global and would
        // otherwise carry over into the next test.
        g_psx_render_pass_active = 0;
        psx_projection_destroy(h);
    }
    // One guest frame with one RTPS at the pose.
    void frame(double angle, int32_t tx) {
        // Beginning the capture installs the hook, and the hook reads the pose from cpu, so the
        // pose must be loaded before the command is issued.
        psx_projection_capture_begin(h);
        load_pose(cpu, angle, tx);
        ASSERT_NE(g_psx_projection_command, nullptr);
        EXPECT_EQ(g_psx_projection_command(&cpu, kRtps, 0), 0) << "capture runs the command unchanged";
        psx_projection_capture_end(h, 1, 100);
    }
    // Indices as the tests use them: 0 captured, 1 matched, 2 changed, 3 without a partner in the
    // previous frame, 4 rejected, 5 overflowed, 6 replayed.
    uint32_t stat(int i) {
        uint32_t s[7];
        psx_projection_stats(h, s);
        return s[i];
    }
    // The replayed command's rotation angle and x translation, or -1 when
    // the hook left the registers alone.
    int replay(uint32_t blend, double* angle, int32_t* tx) {
        g_psx_render_pass_active = 1;
        psx_projection_replay_begin(h, blend);
        load_pose(cpu, 0.5, 40);  // the current frame's pose, as the game loads it
        // The hook returns 1 after writing the blended pose over the one just loaded, and 0 when
        // it leaves the registers alone. That result is passed on to the caller.
        const int r = g_psx_projection_command(&cpu, kRtps, 0);
        psx_projection_replay_end(h);
        g_psx_render_pass_active = 0;
        *angle = std::atan2((double)(int16_t)(cpu.gte_ctrl[1] >> 16), (double)(int16_t)cpu.gte_ctrl[0]);
        *tx = (int32_t)cpu.gte_ctrl[5];
        return r;
    }
};

TEST_F(Projection, ReplayBlendsFromThePreviousFrameToTheCurrent) {
    frame(0.1, 0);
    frame(0.5, 40);
    EXPECT_EQ(stat(0), 1u);  // captured
    EXPECT_EQ(stat(1), 1u);  // matched
    EXPECT_EQ(stat(2), 1u);  // changed
    double angle;
    int32_t tx;
    struct Case {
        uint32_t blend;
        double angle;
        int32_t tx;
    } cases[] = {{0, 0.1, 0}, {32768, 0.3, 20}, {65536, 0.5, 40}, {70000, 0.5, 40}};
    // Blend runs from 0, the previous frame, to 65536, the current one: 32768 gives angle 0.3 and
    // x 20. 70000 is held at 65536 rather than extrapolated.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.blend);
        EXPECT_EQ(replay(k.blend, &angle, &tx), 1);
        EXPECT_NEAR(angle, k.angle, 0.002);
        EXPECT_EQ(tx, k.tx);
    }
    // Four replays have run, yet the count is 1, so it starts again with each replay.
    EXPECT_EQ(stat(6), 1u) << "replayed, counted per replay";
}

TEST_F(Projection, RotationBeyondTheLimitIsRejectedAndRunsUnchanged) {
    frame(0.0, 0);
    // The turn of 0.4 in the test above is blended; 1.3, about 74 degrees, is over the limit. The
    // pair is then counted as rejected and not as matched.
    frame(1.3, 0);
    EXPECT_EQ(stat(4), 1u);  // rejected
    EXPECT_EQ(stat(1), 0u);
    g_psx_render_pass_active = 1;
    psx_projection_replay_begin(h, 0);
    load_pose(cpu, 1.3, 0);
    EXPECT_EQ(g_psx_projection_command(&cpu, kRtps, 0), 0);
}

TEST_F(Projection, ReplayConsumesRepeatedCommandsInCaptureOrder) {
    frame(0.1, 0);
    psx_projection_capture_begin(h);
    load_pose(cpu, 0.5, 40);
    g_psx_projection_command(&cpu, kRtps, 0);
    // This command is identical to the one before it, so only capture order can tell the two apart
    // at replay.
    g_psx_projection_command(&cpu, kRtps, 0);
    psx_projection_capture_end(h, 1, 100);
    EXPECT_EQ(stat(0), 2u);
    EXPECT_EQ(stat(1), 1u) << "one previous record to pair with";
    EXPECT_EQ(stat(3), 1u);
    g_psx_render_pass_active = 1;
    psx_projection_replay_begin(h, 0);
    load_pose(cpu, 0.5, 40);
    EXPECT_EQ(g_psx_projection_command(&cpu, kRtps, 0), 1) << "the first record has a target";
    // The first command left the previous frame's pose in the registers, so the current pose has
    // to be loaded again, as a game would do for its next command.
    load_pose(cpu, 0.5, 40);
    EXPECT_EQ(g_psx_projection_command(&cpu, kRtps, 0), 0) << "the second has none";
}

TEST_F(Projection, OverflowedCaptureCannotBeMatchedNext) {
    // Room for one record, so the second command below overflows the capture.
    ProjectionHistory* small = psx_projection_create(1);
    psx_projection_capture_begin(small);
    load_pose(cpu, 0.1, 0);
    g_psx_projection_command(&cpu, kRtps, 0);
    g_psx_projection_command(&cpu, kRtps, 0);
    psx_projection_capture_end(small, 1, 100);
    uint32_t s[7];
    psx_projection_stats(small, s);
    EXPECT_EQ(s[5], 1u);
    psx_projection_capture_begin(small);
    // The pose is still the captured 0.1, so this command would match if the overflowed frame were
    // used as history. It counts as having no partner instead.
    g_psx_projection_command(&cpu, kRtps, 0);
    psx_projection_capture_end(small, 1, 100);
    psx_projection_stats(small, s);
    EXPECT_EQ(s[1], 0u);
    EXPECT_EQ(s[3], 1u);
    psx_projection_destroy(small);
    // Zero records and anything from 262145, one above 2^18, are refused with a null pointer.
    EXPECT_EQ(psx_projection_create(0), nullptr);
    EXPECT_EQ(psx_projection_create(262145), nullptr);
}

TEST_F(Projection, SessionResetEmptiesEveryHistoryAndRemovesTheHook) {
    frame(0.1, 0);
    frame(0.5, 40);
    // A capture is left open on purpose, so that a hook is installed when the reset comes.
    psx_projection_capture_begin(h);
    ASSERT_NE(g_psx_projection_command, nullptr);
    psx_projection_reset_session();
    EXPECT_EQ(g_psx_projection_command, nullptr);
    EXPECT_EQ(stat(0), 0u);
    EXPECT_EQ(stat(1), 0u);
    // The handle survives the reset and can capture again. The pose equals the last one before the
    // reset, so a match here would mean old records were kept.
    frame(0.5, 40);
    EXPECT_EQ(stat(1), 0u) << "nothing left to match with";
}

}  // namespace
