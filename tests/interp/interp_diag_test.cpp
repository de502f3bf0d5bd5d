// Interpreter diagnostics: watched-site counters, the xprobe watch list,
// rings, report and armed stop, and the instruction-log marker.
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "overlay/overlay_services.h"
#include "psx_memory.h"

namespace {

// The returned length sizes the string, so the text is taken by count and not by a terminating
// zero.
std::string site_counters_json() {
    char buf[8192];
    return std::string(buf, interp_site_counters_json(buf, sizeof buf));
}

// The buffer is static to keep 64 KB off the stack. Each call overwrites it, but the result is a
// copy, so a report taken earlier stays intact after the next one.
std::string xprobe() {
    static char buf[65536];
    return std::string(buf, interp_xprobe_json(buf, sizeof buf));
}

TEST(InterpDiag, SiteCountsClosePerFrame) {
    // Three counts in frame 10 stay open until the count for frame 11 arrives. That change of
    // frame pushes {10, 3} to the history, raises the maximum to 3 and restarts the current count
    // at 1.
    for (int i = 0; i < 3; ++i) site_count(&g_site_dd954, 10);
    site_count(&g_site_dd954, 11);
    EXPECT_EQ(g_site_dd954.cur_frame, 11u);
    EXPECT_EQ(g_site_dd954.cur_count, 1u);
    EXPECT_EQ(g_site_dd954.max_per_frame, 3u);
    ASSERT_EQ(g_site_dd954.pushed, 1u);
    EXPECT_EQ(g_site_dd954.history[0].frame, 10u);
    EXPECT_EQ(g_site_dd954.history[0].count, 3u);
    const std::string j = site_counters_json();
    // 4294967295 is 0xFFFFFFFF, the frame of a counter that has not counted yet. This holds only
    // while nothing earlier in the process has touched that site.
    EXPECT_NE(j.find("  \"reentry_interp_8001A954\": {\"max_per_frame\":0,\"cur_frame\":4294967295,\"cur_count\":0,"
                     "\"history\":[]},\n"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"dispatch_8001A954\": {\"max_per_frame\":3,\"cur_frame\":11,\"cur_count\":1,\"history\":[{\"f\":10,"
                     "\"n\":3,"),
              std::string::npos)
        << j;

    // The dispatcher notes its two watched targets by physical address.
    interp_site_note_dispatch(0xA0046264u);
    // 0xA0046264 and 0x80046264 share the physical address 0x00046264, so the segment does not
    // matter. This address is one word further on and leaves the count at 1.
    interp_site_note_dispatch(0x80046268u);
    EXPECT_EQ(g_site_dd264.cur_count, 1u);
    EXPECT_EQ(g_site_dd264.cur_frame, (uint32_t)s_frame_count);
}

TEST(InterpDiag, WatchTextParsesNumbersUpToTheFirstNonNumber) {
    // Comma, space and semicolon all separate numbers. Parsing ends at "junk", so 0x5 is not added
    // and three entries remain, stored without their segment bits.
    interp_xprobe_watch_set("0x8001A954, 0x80046264;0x12345 junk 0x5");
    ASSERT_EQ(interp_xprobe_watch_count(), 3);
    uint32_t a = 0;
    EXPECT_EQ(interp_xprobe_watch_get(0, &a), 1);
    EXPECT_EQ(a, 0x0001A954u);
    EXPECT_EQ(interp_xprobe_watch_get(1, &a), 1);
    EXPECT_EQ(a, 0x00046264u);
    EXPECT_EQ(interp_xprobe_watch_get(2, nullptr), 1);
    EXPECT_EQ(interp_xprobe_watch_get(3, &a), 0);
    interp_xprobe_watch_set("010 , 12");
    EXPECT_EQ(interp_xprobe_watch_get(0, &a), 1);
    EXPECT_EQ(a, 8u) << "octal with a leading 0";
    interp_xprobe_watch_set(nullptr);
    EXPECT_EQ(interp_xprobe_watch_count(), 0);
}

TEST(InterpDiag, WatchListComesFromTheEnvironmentOnFirstUse) {
    // The threadsafe style starts the test binary again for the child, so the list has not been
    // read there when the switch is set. The child hands its count back as the exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child: the list is read once per process.
    EXPECT_EXIT(
        {
            psx_switch_set(PSX_SW_XPROBE_WATCH, "0x80046264");
            exit(interp_xprobe_watch_count());
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(InterpDiag, CallNotesFillTheRingsAndTheReport) {
    CPUState cpu;
    psx_cpu_state_reset(&cpu);
    cpu.gpr[2] = 0x22;
    cpu.gpr[4] = 0x44;
    interp_xprobe_watch_set("0x8001A954");
    interp_xprobe_call_note(&cpu, 0x80099999u, 0x80010000u, 0); // not watched
    EXPECT_EQ(g_xdet_seq, 0u);
    // The last argument selects the direction: 0 records a0 under site 20, 1 records v0 under site
    // 21.
    interp_xprobe_call_note(&cpu, 0x8001A954u, 0x80010000u, 0);
    interp_xprobe_call_note(&cpu, 0x8001A954u, 0x80010000u, 1);
    ASSERT_EQ(g_xdet_seq, 2u);
    EXPECT_EQ(g_xdet[0].data, 0x44u) << "a0 on the way in";
    EXPECT_EQ(g_xdet[1].data, 0x22u) << "v0 on the way back";
    EXPECT_EQ(g_xdet[1].site, 21u);
    std::string j = xprobe();
    EXPECT_NE(j.find("\"tripped\": 0"), std::string::npos) << j;
    EXPECT_NE(j.find("\"op\":\"RES\",\"site\":20,\"src\":\"0x80010000\",\"tgt\":\"0x8001A954\",\"ds\":\"0x00000044\""),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"summary\": [{\"f\":0,\"cr\":2,\"a954\":2,"), std::string::npos) << j;
    EXPECT_EQ(g_xsum_seq, 1u);
    (void)xprobe();
    EXPECT_EQ(g_xsum_seq, 2u) << "each report pushes the frame being accumulated";
    EXPECT_EQ(j.substr(j.size() - 5), "]\n  }");
}

TEST(InterpDiag, ArmedTripStopsAtTheFirstFrameOverTheThreshold) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CPUState cpu;
    psx_cpu_state_reset(&cpu);
    interp_xprobe_watch_set("0x8001A954");
    interp_xprobe_arm(0, 0, 0);
    // Five calls with all thresholds at zero must not trip.
    for (int i = 0; i < 5; ++i) interp_xprobe_call_note(&cpu, 0x8001A954u, 0, 0);
    EXPECT_NE(xprobe().find("\"tripped\": 0"), std::string::npos) << "no threshold: records only";
    EXPECT_DEATH(
        {
            interp_xprobe_arm(2, 0, 0);
            for (int i = 0; i < 3; ++i) interp_xprobe_call_note(&cpu, 0x8001A954u, 0, 0);
        },
        "xprobe: interp<->compiled boundary onset trip");
}

TEST(InterpDiag, LogMarkerFillsTheRecordUnlessFrozen) {
    interp_log_marker(0x80101234u, 0xCAFEu, 60);
    EXPECT_EQ(g_interp_insn_log.pc, 0x80101234u);
    EXPECT_EQ(g_interp_insn_log.target, 0xCAFEu);
    EXPECT_EQ(g_interp_insn_log.transferred, 4u);
    EXPECT_EQ(g_interp_insn_log.seq, 0u);
    interp_log_marker(0x80101238u, 1, 56);
    EXPECT_EQ(g_interp_insn_log.seq, 1u);
    // A frozen log drops the marker, so the record keeps the second pc. The flag is cleared again
    // so that later markers are recorded.
    g_insn_log_frozen = 1;
    interp_log_marker(0x8010FFFFu, 2, 57);
    g_insn_log_frozen = 0;
    EXPECT_EQ(g_interp_insn_log.pc, 0x80101238u);
}

} // namespace
