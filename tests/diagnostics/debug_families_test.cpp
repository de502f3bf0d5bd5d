// The diagnostics' command families over real loopback sockets, one table
// per family: request -> members the reply must hold (or the exact error
// text tools match), against the real units, with records injected only
// into rings nothing feeds yet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/bios_hle.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/guest_tty.h"
#include "debug_client.h"
#include "debug_server_fixture.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/fntrace.h"
#include "diagnostics/host_profile.h"
#include "diagnostics/launch_timing.h"
#include "diagnostics/segment_miss.h"
#include "interp/interp_state.h"
#include "platform/psx_sockets.h"
#include "psx_dispatch.h"
#include "psx_memory.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace {

using Case = psxtest::DebugCase;

// The closing brace is part of the text, so a match also proves that the error is the reply's last
// member and that nothing follows it.
std::string err(const char *text) { return std::string("\"ok\":false,\"error\":\"") + text + "\"}"; }

class DebugFamilies : public psxtest::DebugOutServerFixture {};

// Binary mode keeps line ends as they are on disk, which the exact comparisons below need. A file
// that can't be opened reads as an empty string, so a check against non-empty text fails instead
// of throwing.
std::string slurp(const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(DebugFamilies, PhaseSamplerRunsAtAMillisecondAndStopsWithTheServer)
{
    // over real elapsed time, with room for a loaded machine (a starved
    // thread under a load of 30 still took one sample every 6 ms): a
    // sampler on a coarse scheduler tick (15.6 ms) falls below the bound
    const uint64_t before = debug_phase_samples_total();
    // The clock is read after the first sample count, and the second count is read before the
    // clock again. Both ends of the time span are therefore taken right next to the counts they
    // are compared with.
    const uint64_t t0 = host_clock_us();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint64_t during = debug_phase_samples_total() - before;
    const uint64_t elapsed_ms = (host_clock_us() - t0) / 1000u;
    // For 500 ms this asks for at least 50 samples. One sample per 15.6 ms tick would give about
    // 32 and fail, while the starved case of one every 6 ms gives about 83 and passes. The margin
    // lies between those two, so a change to the divisor has to keep both on their own side.
    EXPECT_GE(during, elapsed_ms / 10u) << "about one sample a millisecond";
    EXPECT_LE(during, elapsed_ms + 20u);
    debug_server_shutdown();
    // The count is taken after the shutdown has returned, so one sample added in the following 30
    // ms is enough to fail the check.
    const uint64_t stopped = debug_phase_samples_total();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(debug_phase_samples_total(), stopped) << "the sampler ended with the server";
    // The shutdown above was part of the test, so the server is started again on the fixture's
    // port and is left running, as the test found it.
    debug_server_init(port_);
}

TEST_F(DebugFamilies, HostProfilingTable)
{
    debug_profile_stop(); // the injected samples alone
    debug_phase_reset();
    // the host clock starts with the process: its first second has no
    // complete second before it
    if (host_clock_us() < 900000u) {
        // This sample lies in the second still running. The profile counts complete seconds, so
        // the reply must hold 0 samples, and the share must print as 0.0000 although there is
        // nothing to divide by.
        debug_phase_sample(host_clock_us() / 1000u, 1, 0, 0, 0);
        run({{R"({"cmd":"phase_profile"})",
              {"\"window_s\":10,\"samples\":0,\"interp_samples\":0,\"interp_share\":0.0000,"}, {}}});
    }
    // The branch above may have left a sample in second 0, the same second the samples below are
    // put in. Without this second reset the total could be 9 instead of 8.
    debug_phase_reset();
    while (host_clock_us() < 1000000u) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t prev_ms = 999; // second 0, complete from now on
    // one second: 3 interpreter, 1 native, 2 static (one function), 1 GPU,
    // 1 other; one of them inside an exception
    debug_phase_sample(prev_ms, 1, 0, 0, 1);
    debug_phase_sample(prev_ms, 1, 0, 0, 0);
    debug_phase_sample(prev_ms, 1, 0, 0, 0);
    debug_phase_sample(prev_ms, 2, 0x80040000u, 0, 0);
    debug_phase_sample(prev_ms, 3, 0, 0x80020000u, 0);
    debug_phase_sample(prev_ms, 3, 0, 0x80020000u, 0);
    debug_phase_sample(prev_ms, 4, 0, 0, 0);
    debug_phase_sample(prev_ms, 0, 0, 0, 0);
    // 17 native addresses with one home slot: the 17th finds no slot
    for (uint32_t k = 1; k <= 17; k++) debug_phase_sample(63000, 2, 0x10000004u + k * 16384u, 0, 0);

    {
        // Scopes end in reverse order of their declaration, so the inner stage is recorded first
        // and the outer one last. That is why a request with count 1 must return the outer stage
        // and must not name the inner one.
        KelvaniteV4::HostLaunchTimingScope outer(KelvaniteV4::HOST_LAUNCH_COMMIT);
        KelvaniteV4::HostLaunchTimingScope inner(KelvaniteV4::HOST_LAUNCH_DISC_HASH, "pkg", "feat");
        inner.mark_ok();
    }
    for (uint32_t i = 0; i < 3; i++) host_span_record(15, 100 + i, 500, i);
    // The stage names are asked from the code under test, so the table below checks which record
    // comes back without fixing the spelling of the names.
    const std::string stage_outer = host_launch_timing_stage_name(KelvaniteV4::HOST_LAUNCH_COMMIT);
    const std::string stage_inner = host_launch_timing_stage_name(KelvaniteV4::HOST_LAUNCH_DISC_HASH);

    // Second 0 holds 8 samples, which gives 3/8 = 0.3750 for the interpreter and 2/8 = 0.2500 for
    // static code. The 17 samples at 63000 ms fall in second 63, so they don't enter that window,
    // but phase_hot covers them: 1 + 17 = 18 native samples with one dropped. Out-of-range values
    // are clamped (window 0 to 1 and 100 to 62, top 0 to one entry) and an unknown set reads as
    // native. The order of the gcp.csv requests matters: the first creates the file, so the second
    // must be refused.
    run({
        {R"({"cmd":"phase_profile","window":2})",
         {"\"window_s\":2,\"samples\":8,\"interp_samples\":3,\"interp_share\":0.3750,\"native_samples\":1,"
          "\"native_share\":0.1250,\"static_samples\":2,\"static_share\":0.2500,\"gpu_samples\":1,"
          "\"gpu_share\":0.1250,\"other_samples\":1,\"other_share\":0.1250,\"exc_samples\":1,\"exc_share\":0.1250"},
         {}},
        {R"({"cmd":"phase_profile","window":0})", {"\"window_s\":1,"}, {}},
        {R"({"cmd":"phase_profile","window":100})", {"\"window_s\":62,"}, {}},
        {R"({"cmd":"phase_hot","set":"static"})",
         {"\"set\":\"static\",\"phase_samples_total\":2,\"hash_drops\":0,"
          "\"top\":[{\"addr\":\"0x80020000\",\"samples\":2,\"share\":1.0000}]"},
         {}},
        {R"({"cmd":"phase_hot","set":"x","top":0})",
         {"\"set\":\"native\",\"phase_samples_total\":18,\"hash_drops\":1,\"top\":[{\"addr\":\"0x80040000\""},
         {"},{"}},
        {R"({"cmd":"perf"})", {"\"measurement\":\"host_api_completion\""}, {}},
        {R"({"cmd":"host_span_ring","from":0})", {"\"total\":3,\"oldest\":0,", "[2,\"frame_present\",102,500,"}, {}},
        {R"({"cmd":"host_span_ring","n":0})", {"\"events\":[[0,\"frame_present\",100,500,"}, {"[1,"}},
        {R"({"cmd":"host_launch_timings","count":1000})",
         {"\"capacity\":256,\"total\":2,", "\"stage\":\"" + stage_outer + "\"",
          "\"stage\":\"" + stage_inner + "\"", "\"package\":\"pkg\",\"feature\":\"feat\""},
         {}},
        {R"({"cmd":"host_launch_timings","count":1})", {"\"stage\":\"" + stage_outer + "\""}, {stage_inner}},
        {R"({"cmd":"host_profile"})",
         {"\"supported\":0,\"seq\":0,\"image_base\":\"0x0\",\"samples\":0,\"unbinned\":0,\"top\":[],\"modules\":[]"},
         {}},
        {R"({"cmd":"gcp_ring"})", {"\"period\":", "\"newest_cycle\":"}, {"\"rows\"", "\"key\""}},
        {R"({"cmd":"gcp_ring","key":"b"})", {"\"key\":\"b\",\"rows\":0,\"weight\":0,\"drops\":0,\"top\":[]"}, {}},
        {R"({"cmd":"gcp_ring","path":"../gcp.csv"})", {err("bad file name")}, {}},
        {R"({"cmd":"gcp_ring","path":"sub/gcp.csv"})", {err("bad file name")}, {}},
        {R"({"cmd":"gcp_ring","path":"gcp.csv"})", {"\"rows\":0,\"weight\":0"}, {}},
        {R"({"cmd":"gcp_ring","path":"gcp.csv"})", {err("file exists")}, {}},
    });
    // No rows were recorded, so the file is the header line alone. The refused second request must
    // also have left it unchanged.
    EXPECT_EQ(slurp(out_dir() / "gcp.csv"), "seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp\n");
    EXPECT_FALSE(std::filesystem::exists(s_dir->path() / "gcp.csv"));
}

TEST_F(DebugFamilies, FunctionStatisticsTable)
{
    // four trace records; the armed-trace ring is fed by the dispatch hook
    fntrace_clear();
    // One target appears twice, at sequence 0 and 2. A dump filtered to that target with a count
    // of 1 can then tell the two reading orders apart: newest first returns 2, oldest first would
    // return 0.
    const uint32_t targets[] = {0x80010000u, 0x80020000u, 0x80010000u, 0x80030000u};
    for (uint32_t i = 0; i < 4; i++) {
        FntraceEntry &e = g_fntrace_ring[i];
        e = FntraceEntry{};
        e.target = targets[i];
        e.a0 = i;
    }
    // The sequence counter is what makes the four slots count as recorded: the dump takes its
    // total from it. It matches the slots filled above, with sequence numbers 0 to 3.
    g_fntrace_seq = 4;
    // The rows depend on each other, so they must stay in this order. Setting one filter bound
    // keeps the other, which is why the lo request still reports hi 0x80020000. Quoted digits
    // without a prefix are hex, so arming 80010000 after 0x80010000 leaves one entry, and target 0
    // empties the list. Giving a sequence bound switches the dump to oldest first; a seq_hi of 0
    // means up to the total, and a seq_lo of 16 is cut to 4, which leaves an empty range.
    std::vector<Case> cases = {
        {R"({"cmd":"fn_stats"})",
         {"\"entry_total\":0,\"exit_total\":0,\"stack_top\":0,", "\"entry_capacity\":262144,\"exit_capacity\":262144,"
          "\"filter_lo\":\"0x00000000\",\"filter_hi\":\"0xFFFFFFFF\",\"active\":0,"},
         {}},
        {R"({"cmd":"fn_filter","hi":"0x80020000"})", {"\"lo\":\"0x00000000\",\"hi\":\"0x80020000\",\"active\":1}"}, {}},
        {R"({"cmd":"fn_filter","lo":"80010000"})", {"\"lo\":\"0x80010000\",\"hi\":\"0x80020000\",\"active\":1}"}, {}},
        {R"({"cmd":"fn_disable"})", {"\"active\":0}"}, {}},
        {R"({"cmd":"fn_entry_dump","count":0})", {"\"total\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,\"entries\":[],"
                                                  "\"emitted\":0}"}, {}},
        {R"({"cmd":"fn_exit_dump","count":5000})", {"\"entries\":[],\"emitted\":0}"}, {}},
        {R"({"cmd":"fn_entry_tail"})", {"\"total\":0,\"entries\":[],\"emitted\":0}"}, {}},
        {R"({"cmd":"fn_clear"})", {"{\"id\":0,\"ok\":true}\n"}, {}},
        {R"({"cmd":"ce_profile"})",
         {"\"ce\":{\"cur_frame\":4294967295,\"cur_entries\":0,\"cur_max_kb\":0,\"trip\":{\"frame\":0,\"kb\":0,"
          "\"base\":\"0x0\",\"dealloc\":\"0x0\",\"sp\":\"0x0\"},\"frames\":[]}}"},
         {}},
        {R"({"cmd":"fntrace_arm"})", {err("missing target")}, {}},
        {R"({"cmd":"fntrace_arm","target":"0x80010000"})", {"\"target\":\"0x80010000\",\"armed\":1}"}, {}},
        {R"({"cmd":"fntrace_arm","target":"80010000"})", {"\"armed\":1}"}, {}},
        {R"({"cmd":"fntrace_armed"})", {"\"count\":1,\"targets\":[\"0x80010000\"]"}, {}},
        {R"({"cmd":"fntrace_arm","target":"0"})", {"{\"id\":0,\"ok\":true}\n"}, {}},
        {R"({"cmd":"fntrace_armed"})", {"\"count\":0,\"targets\":[]"}, {}},
        // neither bound: newest first, both reported 0
        {R"({"cmd":"fntrace_dump"})",
         {"\"total\":4,\"available\":4,\"seq_lo\":0,\"seq_hi\":0,", "\"entries\":[{\"seq\":3,", "\"emitted\":4"}, {}},
        {R"({"cmd":"fntrace_dump","seq_hi":"0"})", {"\"seq_lo\":0,\"seq_hi\":4,", "\"entries\":[{\"seq\":0,"}, {}},
        {R"({"cmd":"fntrace_dump","seq_lo":"1","seq_hi":"3"})", {"\"seq_lo\":1,\"seq_hi\":3,", "\"emitted\":2"}, {}},
        {R"({"cmd":"fntrace_dump","seq_lo":"0x10"})", {"\"seq_lo\":4,\"seq_hi\":4,", "\"emitted\":0"}, {}},
        {R"({"cmd":"fntrace_dump","target_lo":"0x80010000","target_hi":"0x80010001","count":1})",
         {"\"entries\":[{\"seq\":2,\"target\":\"0x80010000\"", "\"emitted\":1"}, {}},
        {R"({"cmd":"fntrace_clear"})", {"{\"id\":0,\"ok\":true}\n"}, {}},
        {R"({"cmd":"fntrace_dump"})", {"\"total\":0,\"available\":0,", "\"emitted\":0"}, {}},
    };
    run(cases);
    // a 33rd distinct PC is not added
    for (uint32_t k = 0; k < 33; k++) ask("{\"cmd\":\"fntrace_arm\",\"target\":\"" + std::to_string(0x100 + k * 4) + "\"}");
    // The loop sends decimal digits in quotes, which this command reads as hex, so 256 arms 0x256.
    // The 33 values stay distinct all the same and fill the list to its 32 places. 0x200 is not
    // among them, so the unchanged count shows that a full list refuses a new PC without reporting
    // an error.
    run({{R"({"cmd":"fntrace_arm","target":"0x200"})", {"\"armed\":32}"}, {}}});
    ask(R"({"cmd":"fntrace_arm_clear"})");
    run({{R"({"cmd":"fntrace_armed"})", {"\"count\":0"}, {}}});
}

// The parsers are called directly here, without a socket or the server fixture, because the start
// switch is read by debug_fn_start() and not by a command.
TEST(DebugFnFilter, StartSwitchAndDefaultWindow)
{
    // For rejected texts the bounds are placeholders and are not compared. The accepted rows fix
    // the rules: a dash, colon, semicolon or comma separates the bounds, blanks around them are
    // skipped, and the prefix picks the base, so 010 is 8 and 0x10 is 16. A blank alone is no
    // separator, and lo must be below hi, so 5-5 fails as 9-3 does.
    struct F {
        const char *text;
        int ok;
        uint32_t lo, hi;
    } cases[] = {
        {"0x80010000-0x80020000", 1, 0x80010000u, 0x80020000u},
        {" 16 : 32 ", 1, 16, 32},
        {"1;2", 1, 1, 2},
        {"010,0x10", 1, 8, 16},
        {"5-5", 0, 0, 0},
        {"9-3", 0, 0, 0},
        {"1", 0, 0, 0},
        {"1-", 0, 0, 0},
        {"1 2", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const F &c : cases) {
        uint32_t lo = 0, hi = 0;
        EXPECT_EQ(debug_fn_filter_parse(c.text, &lo, &hi), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(lo, c.lo) << c.text;
        if (c.ok) EXPECT_EQ(hi, c.hi) << c.text;
    }
    uint64_t slo, shi;
    uint32_t alo, ahi;
    int count;
    // With no bounds given, the window ends at the total and reaches back 0x100000 records:
    // 0x250000 - 0x100000 = 0x150000.
    fn_dump_parse("{}", 0x250000u, &slo, &shi, &alo, &ahi, &count);
    EXPECT_EQ(slo, 0x150000u) << "the default window is 0x100000 records, not the ring's size";
    EXPECT_EQ(shi, 0x250000u);
    EXPECT_EQ(count, 256);
    // The total is 5 here, yet seq_lo stays 16: the parser hands an explicit lower bound through
    // without cutting it to the total, so a caller can't assume that it lies inside. The count, in
    // contrast, is clamped to 2048.
    fn_dump_parse(R"({"seq_lo":"0x10","addr_hi":"80001000","count":99999})", 5, &slo, &shi, &alo, &ahi, &count);
    EXPECT_EQ(slo, 16u);
    EXPECT_EQ(ahi, 0x80001000u);
    EXPECT_EQ(count, 2048);

    psxtest::set_switch("PSX_FN_FILTER", "0x80010000-0x80020000");
    debug_fn_start();
    EXPECT_EQ(g_debug_fn.active, 1);
    EXPECT_EQ(g_debug_fn.filter_lo, 0x80010000u);
    // A window with its bounds reversed must not leave the earlier valid one in force. The filter
    // goes back to inactive with the full range, which the upper bound of 0xFFFFFFFF shows.
    psxtest::set_switch("PSX_FN_FILTER", "0x80020000-0x80010000");
    debug_fn_start();
    EXPECT_EQ(g_debug_fn.active, 0);
    EXPECT_EQ(g_debug_fn.filter_hi, 0xFFFFFFFFu);
    // The switch is removed again so that a later debug_fn_start() in the same process doesn't
    // pick up this test's window.
    psxtest::set_switch("PSX_FN_FILTER", nullptr);
}

TEST_F(DebugFamilies, DispatchRecordsTable)
{
    // These requests must come before any record is injected, because they fix the empty replies:
    // a tail of 5 is reported as 0 when nothing is stored, and an address that was not seen is an
    // ordinary reply with found false, not an error.
    run({
        {R"({"cmd":"dispatch_stats"})", {"\"miss_total\":0,\"miss_unique\":0,"}, {}},
        {R"({"cmd":"unknown_dispatch_log","tail":5})", {"\"total\":0,\"unique\":0,\"tail\":0,\"entries\":[]"}, {}},
        {R"({"cmd":"dispatch_check","addr":"0"})", {"\"addr\":\"0x00000000\",\"found\":false,\"total\":0}"}, {}},
        {R"({"cmd":"dispatch_check","addr":"0x80010000"})", {"\"found\":false,\"total\":0}"}, {}},
        {R"({"cmd":"dispatch_tail","count":50})", {"\"total\":0,\"count\":0,\"addrs\":[\n]}\n"}, {}},
    });
    // 4464 dispatches to one address the ring will lose, then 65536 to three
    for (uint32_t i = 0; i < 4464; i++) psx_unknown_dispatch_record(0x80050000u, 0x00050000u, 0, 0, 0);
    // Out of every four records, one goes to 0x00060000, one to 0x00070000 and two to 0x00060004,
    // which gives 16384, 16384 and 32768. The tie between the first two is there to test the order
    // of equal counts.
    for (uint32_t i = 0; i < 65536; i++) {
        const uint32_t phys = i % 4 == 0 ? 0x00060000u : (i % 4 == 1 ? 0x00070000u : 0x00060004u);
        psx_unknown_dispatch_record(phys | 0x80000000u, phys, 0x1234u, i, 0);
    }
    // In total 4464 + 65536 = 70000 records were made and the ring holds 65536, so the oldest one
    // left has sequence 4464 and a tail of 100000 is cut to the ring's size. The order of the
    // requests matters: the first plain log still lists the lost address, and after it the unique
    // count has gone from 4 to 3.
    run({
        {R"({"cmd":"unknown_dispatch_log","tail":100000})",
         {"\"total\":70000,\"unique\":4,\"tail\":65536,\"entries\":[{\"seq\":4464,\"addr\":\"0x80060000\","},
         {}},
        // by falling count, equal counts in slot order, the lost address too
        {R"({"cmd":"unknown_dispatch_log"})",
         {"\"summary\":[{\"phys\":\"0x00060004\",\"count\":32768},{\"phys\":\"0x00060000\",\"count\":16384},"
          "{\"phys\":\"0x00070000\",\"count\":16384},{\"phys\":\"0x00050000\",\"count\":4464}]"},
         {}},
        // after the recount only what the ring holds
        {R"({"cmd":"unknown_dispatch_log"})", {"\"unique\":3,", "{\"phys\":\"0x00070000\",\"count\":16384}]"},
         {"0x00050000"}},
        {R"({"cmd":"dispatch_stats"})", {"\"miss_total\":70000,\"miss_unique\":3,"}, {}},
    });
    // Of the 5000 misses the ring keeps 4096, so the oldest one left is 5000 - 4096 = 904. Three
    // PCs and two kinds alternate, so each PC is seen with both kinds.
    for (uint32_t i = 0; i < 5000; i++) psx_segment_miss_record_kind(0x00010000u + 4 * (i % 3), 0x80010000u, 0, 0, i, i % 2);
    run({
        {R"({"cmd":"segment_misses","tail":10000})", {"\"total\":5000,", "\"tail\":4096,\"entries\":[{\"seq\":904,"},
         {}},
        {R"({"cmd":"segment_misses"})", {"\"summary\":[{\"pc\":\"0x000", "\"kind\":\""}, {}},
    });
}

TEST_F(DebugFamilies, OverlayAndLockstepTable)
{
    // The clear request comes before the block rows, so their counts start from zero whatever ran
    // earlier in this process.
    std::string blocks = R"({"cmd":"overlay_native_block","clear":1})";
    // Rows that change a mode are followed by the row that sets it back, so the order matters
    // beyond the replies. A rate limit below 1 becomes 1. 0x80010000 and 0xA0010000 are two views
    // of physical 0x00010000, so blocking the second adds no entry. Mode names are case-sensitive:
    // an unknown one gives normal, while a missing one is an error. The second overlay_fp_dump
    // must fail because the first created the file.
    run({
        {R"({"cmd":"overlay_irq_ratelimit","n":0})", {"\"irq_suppress\":1,\"ratelimit\":1}"}, {}},
        {R"({"cmd":"overlay_irq_ratelimit","n":-5})", {"\"ratelimit\":1}"}, {}},
        {R"({"cmd":"overlay_irq_ratelimit","n":3})", {"\"ratelimit\":3}"}, {}},
        {R"({"cmd":"overlay_irq_suppress_off"})", {"\"irq_suppress\":0,\"was_suppressed\":0}"}, {}},
        {blocks, {"\"count\":0,\"hits\":0,\"blocked\":[]"}, {}},
        {R"({"cmd":"overlay_native_block","addr":"0x80010000"})", {"\"count\":1,", "\"blocked\":[\"0x00010000\"]"}, {}},
        {R"({"cmd":"overlay_native_block","addr":"0xA0010000"})", {"\"count\":1,"}, {}},
        {R"({"cmd":"overlay_native_event_granularity","mode":"Conservative"})", {"\"event_granularity\":\"normal\""},
         {}},
        {R"({"cmd":"overlay_native_event_granularity","mode":"conservative"})",
         {"\"event_granularity\":\"conservative\""}, {}},
        {R"({"cmd":"overlay_native_event_granularity"})", {err("missing mode (conservative|normal)")}, {}},
        {R"({"cmd":"overlay_native_event_granularity","mode":"normal"})", {"\"event_granularity\":\"normal\""}, {}},
        {R"({"cmd":"overlay_static_entries"})",
         {err("no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)")}, {}},
        {R"({"cmd":"overlay_native_off"})", {"\"native_exec\":0}"}, {}},
        {R"({"cmd":"overlay_native_on"})", {"\"native_exec\":1}"}, {}},
        {R"({"cmd":"overlay_diff_on"})", {"\"diff_mode\":1}"}, {}},
        {R"({"cmd":"overlay_diff_off"})", {"\"diff_mode\":0}"}, {}},
        {R"({"cmd":"overlay_cps_probe","addr":"0x80012340"})",
         {"\"probe_pc\":\"0x00012340\",\"count\":0,\"chosen_addr\":\"0x00000000\",\"ci\":-2,\"chosen_nranges\":-1,"
          "\"cands_in_range\":0,\"crc_matched\":-1,\"outcome\":-1}"},
         {}},
        {R"({"cmd":"overlay_dump"})", {"\"regions\":[]}"}, {}},
        {R"({"cmd":"overlay_dump","dir":"../up"})", {err("bad file name")}, {}},
        {R"({"cmd":"overlay_fp_dump","path":"a/b.json"})", {err("bad file name")}, {}},
        {R"({"cmd":"overlay_fp_dump"})", {"\"file\":\"overlay_fp.json\",\"entries\":0}"}, {}},
        {R"({"cmd":"overlay_fp_dump"})", {err("file exists")}, {}},
        {R"({"cmd":"lockstep","lo":5})", {"\"lockstep\":{"}, {}},
        {R"({"cmd":"lockstep_func"})", {"\"lockstep_func\":{"}, {}},
        {R"({"cmd":"autocompile_run"})", {"\"started\":0,\"backend\":\""}, {}},
        {R"({"cmd":"autocompile_status"})", {"\"autocapture\":{\"wedged\":0,\"gate\":\"", "\"compile\":{"}, {}},
        {R"({"cmd":"data_shards","enable":2})", {"\"ok\":true,\"enabled\""}, {}},
        {R"({"cmd":"overlay_loader_status"})", {"\"active\":", "\"image_warm_pending\":"}, {}},
        {R"({"cmd":"overlay_candidates"})", {"\"candidates\":"}, {}},
        {R"({"cmd":"overlay_native_ring"})", {"\"ring\":"}, {}},
    });
    EXPECT_FALSE(std::filesystem::exists(out_dir() / "overlays")) << "no dirty page: no file";
    // Seventy distinct addresses are more than the block list takes, so its count must stop at 64.
    // The extra requests are not checked one by one; the count afterwards is what shows the limit.
    for (uint32_t k = 0; k < 70; k++)
        ask("{\"cmd\":\"overlay_native_block\",\"addr\":\"" + std::to_string(0x10000 + 4 * k) + "\"}");
    run({{R"({"cmd":"overlay_native_block"})", {"\"count\":64,"}, {}}});

    // two dirty pages at 0x98000 and 0x99000 form one run
    std::vector<uint32_t> words(dirty_ram_get_bitmap_word_count(), 0);
    // The bitmap has one bit per 4 KB page, and address 0x98000 is page 0x98 = 152. That is word
    // 152 / 32 = 4 and bit 152 % 32 = 24, so the value 3 marks pages 0x98 and 0x99. Both bits have
    // to fall in the same word for this shift to work.
    words[0x98 / 32] = 3u << (0x98 % 32);
    dirty_ram_set_bitmap_words(words.data(), uint32_t(words.size()));
    // The bytes are written straight into the RAM array, which by itself marks no page dirty, so
    // the bits had to be set by hand. 0x2000 bytes cover exactly the two marked pages, the 8192
    // reported as the region's size.
    memset(g_psx_ram + 0x98000, 0x5A, 0x2000);
    const std::string reply = ask(R"({"cmd":"overlay_dump","dir":"ov"})");
    EXPECT_NE(reply.find("\"regions\":[{\"addr\":\"0x00098000\",\"size\":8192,\"crc32\":\""), std::string::npos) << reply;
    const size_t at = reply.find("\"file\":\"");
    // This has to stop the test: npos + 8 wraps round to 7, and the next line would cut an
    // unrelated piece out of the reply and use it as a file name.
    ASSERT_NE(at, std::string::npos) << reply;
    // The searched text is 8 characters long, so the name starts at at + 8. The length of 12 is
    // fixed, so a change to the length of the dump's file names breaks this line.
    const std::string name = reply.substr(at + 8, 12);
    EXPECT_EQ(slurp(out_dir() / "ov" / name), std::string(0x2000, '\x5A'));
    // An all-zero bitmap is put back so that no page stays dirty for tests that run later in the
    // same process.
    words.assign(words.size(), 0);
    dirty_ram_set_bitmap_words(words.data(), uint32_t(words.size()));
}

TEST_F(DebugFamilies, CodeTrackingTable)
{
    // The rows are written straight into the interpreter's table, at two slots that aren't next to
    // each other, so the listing has to walk past empty slots. The second PC lies outside the
    // range asked for first, and so must be missing from that reply.
    InterpPcRow &row = g_interp.pc_table[7];
    row = InterpPcRow{};
    row.pc = 0x80010010u;
    row.hits = 2;
    row.insns = 9;
    row.fresh = 1;
    InterpPcRow &other = g_interp.pc_table[9];
    other = InterpPcRow{};
    other.pc = 0x00200000u;
    other.hits = 1;
    // The range mixes address forms: lo is 0x80010000 and hi is 0x00020000. It still finds the PC
    // 0x80010010, so the bounds are compared as physical addresses: 0x10010 lies between 0x10000
    // and 0x20000. Without a range both rows match, and a skip of 1000 is reported as the 2 rows
    // really skipped. An idle_skip value of 2 is ignored and leaves -1, whereas 0 is taken.
    run({
        {R"({"cmd":"dirty_ram_stats","lo":"0x80010000","hi":"0x00020000"})",
         {"\"per_pc\":[{\"pc\":\"0x80010010\",\"hits\":2,\"insns\":9,\"entries\":1,",
          "\"per_pc_matching\":1,\"per_pc_skipped\":0,\"per_pc_emitted\":1", "\"dirty_bitmap_words\":[\"0x00000000\""},
         {"0x00200000"}},
        {R"({"cmd":"dirty_ram_stats","skip":1000})", {"\"per_pc\":[],\"per_pc_matching\":2,\"per_pc_skipped\":2,"
                                                      "\"per_pc_emitted\":0"}, {}},
        {R"({"cmd":"dirty_ram_unsupported"})", {"\"aborts\":", "\"reason\":\"\"}"}, {}},
        {R"({"cmd":"idle_skip"})", {"\"enabled\":-1,"}, {}},
        {R"({"cmd":"idle_skip","enable":2})", {"\"enabled\":-1,"}, {}},
        {R"({"cmd":"idle_skip","enable":0})", {"\"enabled\":0,"}, {}},
        {R"({"cmd":"tqz8_freshfix"})", {"\"validate_total\":0,\"validate_bad\":-1}"}, {}},
        {R"({"cmd":"dirty_insn_log"})",
         {"\"total\":0,\"available\":0,\"pc_lo\":\"0x00000000\",\"pc_hi\":\"0xFFFFFFFF\",\"changed_only\":0,"
          "\"entries\":[],\"emitted\":0}"},
         {}},
        {R"({"cmd":"dirty_block_log","target_lo":"0x100"})", {"\"target_lo\":\"0x00000100\",", "\"emitted\":0}"}, {}},
        {R"({"cmd":"dirty_flow_log"})", {"\"total\":0,\"available\":0,"}, {}},
        {R"({"cmd":"dirty_insn_dump_file"})", {"\"file\":\"dirty_insn_log.json\",\"entries\":0}"}, {}},
        {R"({"cmd":"dirty_insn_dump_file"})", {err("file exists")}, {}},
        {R"({"cmd":"dirty_insn_dump_file","path":"../dirty.json"})", {err("bad file name")}, {}},
        {R"({"cmd":"dirty_block_dump_file","path":"/tmp/dirty.json"})", {err("bad file name")}, {}},
        {R"({"cmd":"kernel_bless"})", {"\"entries\":", "\"patch_skips\":"}, {}},
        {R"({"cmd":"func_override"})", {"\"count\":", "\"overrides\":["}, {}},
    });
    // A dump without records is still a valid JSON array, and the refused second dump must not
    // have changed it.
    EXPECT_EQ(slurp(out_dir() / "dirty_insn_log.json"), "[]\n");

    // a record in the block log, and an output folder that cannot be made
    g_dirty_ram_block_log = DirtyBlockLogRecord{};
    g_dirty_ram_block_log.target = 0x80030000u;
    g_dirty_ram_block_log.t2 = 7;
    g_dirty_ram_block_log_seq = 1;
    // The upper bound is exclusive: a target_hi equal to the record's own target, 0x80030000,
    // filters it out.
    run({{R"({"cmd":"dirty_block_log"})", {"\"available\":1,", "\"t2\":\"0x00000007\",\"frame\":0}],\"emitted\":1}"},
          {}},
         {R"({"cmd":"dirty_block_log","target_hi":"0x80030000"})", {"\"entries\":[],\"emitted\":0"}, {}},
         {R"({"cmd":"dirty_block_dump_file","path":"b.json"})", {"\"entries\":1}"}, {}}});
    EXPECT_NE(slurp(out_dir() / "b.json").find("\"t1\":\"0x00000000\",\"t2\":\"0x00000007\",\"sp\""), std::string::npos);
    // Resetting the sequence to 0 makes the log count as empty again, so the injected record is
    // not reported later.
    g_dirty_ram_block_log_seq = 0;
    std::filesystem::remove_all(out_dir());
    // A regular file at the folder's path makes creating the folder fail whatever rights the test
    // runs with. The old folder has to go first, since a directory can't be opened for writing.
    // The stream is a temporary, so it is closed at the end of this statement, before the request
    // is sent.
    std::ofstream(out_dir()) << "a file where the folder goes";
    run({{R"({"cmd":"dirty_block_dump_file"})", {err("open failed")}, {}}});
    // The blocking file is removed so that the output folder can be created again.
    std::filesystem::remove(out_dir());
}

TEST_F(DebugFamilies, BiosAndKernelCallsTable)
{
    const uint32_t saved_sum = psx_bios_image.image_wordsum;
    // The expected word sum is set to that of the BIOS memory as it stands, so the match doesn't
    // depend on which image is loaded. Adding 1 further down gives the mismatch, and the saved
    // value is then put back.
    psx_bios_image.image_wordsum = memory_get_bios_checksum();
    run({
        {R"({"cmd":"bios_info"})", {"\"match\":1}"}, {}},
        {R"({"cmd":"bioscall_dump","tail":10})", {"\"total\":0,\"tail\":0,\"entries\":[]"}, {}},
        {R"({"cmd":"guest_tty_dump","tail":-1})", {"\"tail\":0,\"hex\":\"\"}"}, {}},
        {R"({"cmd":"guest_tty_dump","tail":0})", {"\"hex\":\"\"}"}, {}},
        {R"({"cmd":"vsync_query_hle","enable":2})", {"\"ok\":true,\"enabled\":"}, {}},
        {R"({"cmd":"c0_history"})", {"\"count\":0,\"total\":0,\"reads\":[]"}, {}},
        {R"({"cmd":"a0_history"})", {"\"count\":0,\"uploads\":[]"}, {}},
        {R"({"cmd":"hle_dump"})", {"\"backend\":", "\"total\":0}"}, {}},
    });
    psx_bios_image.image_wordsum = memory_get_bios_checksum() + 1;
    run({{R"({"cmd":"bios_info"})", {"\"match\":0}"}, {}}});
    psx_bios_image.image_wordsum = saved_sum;

    // Two equal calls and a different one separate the total of 3 from the unique count of 2. The
    // replies give the index in decimal, so 0x17 appears as 23 and 0x3F as 63.
    psx_bioscall_record(0xB0, 0x17, 0x80001000u, 1, 2, 3, 4, 0x80020000u);
    psx_bioscall_record(0xB0, 0x17, 0x80001000u, 1, 2, 3, 4, 0x80020000u);
    psx_bioscall_record(0xA0, 0x3F, 0x80002000u, 0, 0, 0, 0, 0);
    run({
        {R"({"cmd":"bioscall_dump","index":23})", {"\"total\":3,\"unique\":2,\"counts\":[{\"table\":\"0x000000B0\","
                                                   "\"index\":23,\"count\":2}]"}, {"0x3F"}},
        {R"({"cmd":"bioscall_dump","table":"0xA0"})", {"{\"table\":\"0x000000A0\",\"index\":63,\"count\":1}]"},
         {"\"index\":23"}},
        {R"({"cmd":"bioscall_dump","tail":2})", {"\"tail\":2,\"entries\":[{\"seq\":1,\"table\":\"0x000000B0\"",
                                                 "{\"seq\":2,\"table\":\"0x000000A0\",\"index\":63,"}, {}},
    });

    for (const char *p = "hi!"; *p; p++) psx_guest_tty_putchar(*p);
    // 3 + 70000 = 70003 characters are written and 65536 are kept, so the first three are
    // overwritten. The hex text must therefore start with 78, the code of x.
    std::string long_tty(70000, 'x');
    for (char c : long_tty) psx_guest_tty_putchar(c);
    run({{R"({"cmd":"guest_tty_dump","tail":100000})", {"\"total\":70003,\"tail\":65536,\"hex\":\"7878"}, {}}});

    CPUState ctx{};
    // 20000 records are more than the log keeps, so the oldest one left is 20000 - 16384 = 3616.
    // Odd sequence numbers get function 0x40 and even ones 0x17.
    for (uint32_t i = 0; i < 20000; i++) {
        ctx.gpr[4] = i;
        hle_record(0xB0, i % 2 ? 0x40 : 0x17, &ctx, 0, 1);
    }
    // A since value takes precedence over the tail: with since 0 the dump starts at 3616, the
    // oldest record kept, although the tail asks for 1. The fn filter is applied inside the tail,
    // so a tail of 4 starts at 20000 - 4 = 19996 and only the two odd records in it pass.
    run({
        {R"({"cmd":"hle_dump","tail":1,"since":0})", {"\"total\":20000,\"start\":3616,\"entries\":[{\"seq\":3616,"},
         {}},
        {R"({"cmd":"hle_dump","tail":4,"fn":64})", {"\"start\":19996,", "\"truncated\":0"}, {"\"fn\":\"0x17\""}},
    });
}

}  // namespace
