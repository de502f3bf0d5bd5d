// The write watch, device-register traces, boot write log and saved-register
// trace over real loopback sockets: command tables (request -> members the
// reply holds, or the exact error), a wrap table for every ring with records
// fed through the recorders, the boot summary's transitions and the
// saved-register search around a match.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/dma.h"
#include "debug_client.h"
#include "debug_server_fixture.h"
#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_freeze.h"
#include "diagnostics/debug_mmio_trace.h"
#include "diagnostics/debug_probes.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/debug_sreg_trace.h"
#include "diagnostics/debug_wtrace.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/diagnostics_install.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_state.h"
#include "platform/psx_safe_io.h"
#include "platform/psx_sockets.h"
#include "psx_memory.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace {

// One row of a command table. The requests are sent in order to the same server, so a row also
// sees what the rows before it changed, and moving a row can alter its expected numbers. The texts
// in has and lacks are plain substrings of the reply, looked up independently of each other and
// without regard to their order.
struct Case {
    std::vector<std::string> requests = {};  // the last one's reply is checked
    std::vector<std::string> has = {};
    std::vector<std::string> lacks = {};
};

// The end of an error reply, without its id. The closing brace is part of the text, so a reply
// with further members after the message does not match.
std::string err(const char *text) { return std::string("\"ok\":false,\"error\":\"") + text + "\"}"; }

// Starts a server before each test and stops it afterwards. Tests that need a fresh set of start
// values, or a start switch to be read, call stop and start themselves in the middle; TearDown
// then ends the last server started.
class DebugWatch : public psxtest::DebugServerFixture {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }
    void run(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            std::string reply;
            for (const std::string &r : c.requests) reply = ask(r);
            // These are EXPECT checks, so a failing row is reported with its last request and the
            // reply, and the rows after it still run.
            for (const std::string &h : c.has)
                EXPECT_NE(reply.find(h), std::string::npos) << c.requests.back() << "\n" << reply;
            for (const std::string &l : c.lacks)
                EXPECT_EQ(reply.find(l), std::string::npos) << c.requests.back() << "\n" << reply;
        }
    }
};

std::vector<std::string> times(const std::string &r, int n) { return std::vector<std::string>(size_t(n), r); }

// Takes the first list by value and appends to that copy, so the caller's list is unchanged.
// Together with times it builds rows such as "fill the table, then one more".
std::vector<std::string> then(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(DebugWatch, WatchpointAndRangeTable)
{
    const std::string add = R"({"cmd":"wtrace_add","lo":"1000","hi":"1010"})";
    const std::string watch = R"({"cmd":"watch","addr":"80100000"})";
    // The built-in list has 22 ranges. A range whose lo equals hi replaces the list with nothing,
    // which the count of 0 shows, and the following add therefore lands in slot 0. Addresses are
    // stored without their segment bits: A0079EB0 comes back as 0x00079EB0.
    run({
        {{R"({"cmd":"wtrace_stats"})"},
         {"\"total\":0,\"capacity\":262144,\"oldest_seq\":0,\"newest_seq\":0,\"ranges\":22}"}},
        {{R"({"cmd":"wtrace_ranges"})"}, {"\"count\":22,", "[{\"slot\":0,\"lo\":\"0x00079EB0\",\"hi\":\"0x00079EC0\"}"}},
        {{R"({"cmd":"wtrace_range","lo":"80100000","hi":"80100000"})", R"({"cmd":"wtrace_stats"})"},
         {"\"ranges\":0}"}},
        {{R"({"cmd":"wtrace_add","lo":"A0079EB0","hi":"A0079EC0"})"},
         {"\"slot\":0,\"lo\":\"0x00079EB0\",\"hi\":\"0x00079EC0\"}"}},
        {{R"({"cmd":"wtrace_add","hi":"1"})"}, {err("missing lo")}},
        {{R"({"cmd":"wtrace_arm","lo":"1"})"}, {err("missing hi")}},
        {{R"({"cmd":"watch"})"}, {err("missing addr")}},
        {{R"({"cmd":"unwatch","addr":"1234"})"}, {err("watchpoint not found")}},
        {{R"({"cmd":"wtrace_dump","pc_lo":"0x80010000"})"},
         {"\"total\":0,\"available\":0,\"pc_lo\":\"0x80010000\",\"pc_hi\":\"0xFFFFFFFF\",\"entries\":[],\"emitted\":0}"}},
    });
    // A new start brings the 22 built-in ranges back after the rows above emptied the list.
    stop();
    start();
    // Deleting slot 0 moves the later ranges down, so 21 remain and slot 21 no longer exists. 43
    // adds fill the table to 64 and the next fails. Watchpoints behave differently: the same
    // address may take several slots, and they keep their places. Removing 80100000 frees only
    // slot 0 of its seven copies; had it freed all of them, the last watch would get slot 1 and
    // not slot 7.
    run({
        {{R"({"cmd":"wtrace_del","slot":0})", R"({"cmd":"wtrace_ranges"})"},
         {"\"count\":21,", "[{\"slot\":0,\"lo\":\"0x00079DF0\",\"hi\":\"0x00079E04\"}"}},
        {{R"({"cmd":"wtrace_del","slot":21})"}, {err("invalid slot")}},
        {{R"({"cmd":"wtrace_disarm"})"}, {err("invalid slot")}},
        {then(times(add, 43), {add}), {err("max ranges reached (64)")}},
        {{R"({"cmd":"wtrace_ranges"})"}, {"\"count\":64,", "{\"slot\":63,\"lo\":\"0x00001000\""}},
        {then(times(watch, 7), {R"({"cmd":"watch","addr":"80100001"})"}), {"\"slot\":7,\"addr\":\"0x80100001\"}"}},
        {{watch}, {err("all watchpoint slots full (max 8)")}},
        {{R"({"cmd":"unwatch","addr":"80100000"})", watch}, {"\"slot\":0,"}},
        {{R"({"cmd":"unwatch","addr":"80100001"})", watch}, {"\"slot\":7,"}},
        {{R"({"cmd":"wtrace_disarm_all"})", R"({"cmd":"wtrace_ranges"})"}, {"\"count\":0,\"ranges\":[]}"}},
    });
}

TEST_F(DebugWatch, StartSwitchesAndOtherTables)
{
    // Two read ranges exist from the start, so six more arms fill slots 2 to 7 and the seventh is
    // refused. The empty saved-register search also shows that a request without an id is answered
    // with id 0.
    run({
        {{R"({"cmd":"wtrace_trans_stats"})"},
         {"\"total\":0,\"capacity\":1048576,\"oldest_seq\":0,\"newest_seq\":0,\"ranges\":1,\"env_ranges\":0,"
          "\"env_error\":\"\"}"}},
        {{R"({"cmd":"wtrace_boot_stats"})"},
         {"\"total\":0,\"stored\":0,\"capacity\":262144,\"newest_seq\":0,\"ranges\":1,\"full\":false,"
          "\"env_ranges\":0,\"env_error\":\"\"}"}},
        {{R"({"cmd":"rtrace_stats"})"}, {"\"total\":0,\"capacity\":262144,", "\"ranges\":2}"}},
        {{R"({"cmd":"rtrace_ranges"})"},
         {"{\"slot\":0,\"lo\":\"0x1F801800\",\"hi\":\"0x1F801804\"}\n,\n{\"slot\":1,\"lo\":\"0x1F801070\","
          "\"hi\":\"0x1F801078\"}\n]}"}},
        {times(R"({"cmd":"rtrace_arm","lo":"1F801100","hi":"1F801110"})", 6), {"\"slot\":7,"}},
        {{R"({"cmd":"rtrace_arm","lo":"1","hi":"2"})"}, {err("max ranges reached")}},
        {{R"({"cmd":"sreg_trace_clear"})", R"({"cmd":"sreg_trace_find"})"},
         {"{\"id\":0,\"ok\":true,\"found\":false,\"total\":0,\"entries\":[]}"}},
        {{R"({"cmd":"sreg_trace_stats"})"}, {"\"total\":0,\"available\":0,\"capacity\":262144}"}},
    });
    // The switch takes effect at a start, so the server is stopped before it is set. The two
    // ranges given are added to the one built in, which makes 3, and either a comma or a comma
    // with a space separates them.
    stop();
    psxtest::set_switch("PSX_WTRACE_BOOT_RANGES", "100-200, 0x80300000-0x80300010");
    start();
    run({{{R"({"cmd":"wtrace_boot_stats"})"}, {"\"ranges\":3,", "\"env_ranges\":2,\"env_error\":\"\"}"}}});
    stop();
    // One bad entry rejects the whole text: the valid 100-200 in front of it is not kept, so only
    // the built-in range remains and the error names the second entry.
    psxtest::set_switch("PSX_WTRACE_BOOT_RANGES", "100-200,zz");
    start();
    run({{{R"({"cmd":"wtrace_trans_stats"})"},
          {"\"ranges\":1,\"env_ranges\":0,\"env_error\":\"range 2: expected hex lo-hi\"}"}}});
    // The switch outlives the server, so it is removed before the next test starts one.
    psxtest::set_switch("PSX_WTRACE_BOOT_RANGES", nullptr);
}

TEST_F(DebugWatch, BeforeStartTheRingsAnswerNotInitialized)
{
    // the state of a process whose server never started, put in place
    // while the server answers
    const DebugWtraceState started = g_debug_wtrace;
    // Both states are copied whole, so putting the copies back returns the server to exactly the
    // state its start had left.
    const DebugMmioState mstarted = g_debug_mmio;
    g_debug_wtrace = DebugWtraceState{};
    g_debug_mmio = DebugMmioState{};
    // Dumps and the boot summary refuse to answer without a ring, while the stats command still
    // replies, with its fixed capacity and zeros for the rest.
    run({
        {{R"({"cmd":"wtrace_dump"})"}, {err("trace not initialized")}},
        {{R"({"cmd":"wtrace_all_dump"})"}, {err("wtrace_all not initialized")}},
        {{R"({"cmd":"wtrace_trans_dump"})"}, {err("wtrace_trans not initialized")}},
        {{R"({"cmd":"wtrace_boot_summary"})"}, {err("boot trace not initialized")}},
        {{R"({"cmd":"wtrace_boot_dump"})"}, {err("boot trace not initialized")}},
        {{R"({"cmd":"wtrace_stats"})"}, {"\"total\":0,\"capacity\":262144,\"oldest_seq\":0,\"newest_seq\":0,\"ranges\":0}"}},
        {{R"({"cmd":"rtrace_dump"})"}, {err("rtrace not initialized")}},
        {{R"({"cmd":"mmio_dump"})"}, {err("mmio trace not initialized")}},
    });
    // This has to happen before TearDown, so that stopping the server works on the state that
    // starting it set up.
    g_debug_wtrace = started;
    g_debug_mmio = mstarted;
}

// One ring's wrap: cap + 3 records fed through its recorder; the oldest
// held is then sequence 3, oldest first starts there, newest first starts
// at cap + 2.
struct WrapCase {
    // The name only labels failures. The reset request is sent before feeding, so that sequence
    // numbers begin at 0 whatever earlier rows left in the ring.
    const char *name, *reset;
    uint64_t cap;
    // The stats request may be null, and the loop then skips that check. The dump request asks for
    // one record from the old end, the newest request for one from the new end.
    const char *stats, *dump, *newest;
    // Called with 0 up to cap + 2. It is a plain function pointer, so the lambdas in the table
    // cannot capture anything and work on globals.
    void (*feed)(uint64_t i);
};

// At namespace scope so that the lambdas passed to freeze_text can use it without a capture.
FdWriter s_writer;

// What the writers called by fill put into a file.
template <typename Fill>
std::string freeze_text(Fill fill)
{
    // The directory lasts as long as this call; the file is read into the returned string before
    // the directory object is destroyed.
    psxtest::TempDir dir("dbgwatch_fd");
    const std::string path = (dir.path() / "rings.json").string(), tmp = path + ".tmp";
    const int fd = psx_safe_create(tmp.c_str());
    // Failures come back as marker texts that no expected dump equals, so the calling check fails
    // and prints the reason.
    if (fd < 0) return "<no file>";
    // Static, so the 64 KB stay off the stack. Each call opens the writer on this same buffer, so
    // calls must not overlap.
    static char buf[1 << 16];
    fd_writer_open(&s_writer, fd, buf, sizeof buf);
    fill();
    // The writer may still hold text in its buffer, so it is flushed before the file is committed
    // under its final name.
    fd_writer_flush(&s_writer);
    if (!psx_safe_commit(fd, tmp.c_str(), path.c_str(), 0)) return "<not written>";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Hands a store straight to the recorder without writing to memory through the bus. The offset is
// a RAM offset with no segment bits.
void store_at(uint32_t offset, uint32_t value, uint32_t width) { debug_server_trace_write_check(offset, value, width); }

TEST_F(DebugWatch, EveryRingWraps)
{
    // Leaves one four-byte range in the ranged ring's list. The stores made for the other rings,
    // at 0x79D44 and 0x100008, lie outside it, so the ranged ring still ends with its own records
    // when the freeze dump is checked further down.
    ask(R"({"cmd":"wtrace_range","lo":"100000","hi":"100004"})");
    // the transition ring's stores also reach the all-writes ring, so that
    // ring comes after it
    const WrapCase cases[] = {
        {"ranged", R"({"cmd":"wtrace_reset"})", DEBUG_WTRACE_RING, R"({"cmd":"wtrace_stats"})",
         R"({"cmd":"wtrace_dump","count":1})", R"({"cmd":"wtrace_dump","count":1,"newest":1})",
         [](uint64_t i) { store_at(0x100000u, uint32_t(i), 4); }},
        {"trans", R"({"cmd":"wtrace_trans_reset"})", DEBUG_WTRACE_TRANS_RING, R"({"cmd":"wtrace_trans_stats"})",
         R"({"cmd":"wtrace_trans_dump","count":1})", R"({"cmd":"wtrace_trans_dump","count":1,"newest":1})",
         [](uint64_t i) { store_at(0x79D44u, uint32_t(i) | 0x80000000u, 4); }},
        {"all", R"({"cmd":"wtrace_all_reset"})", DEBUG_WTRACE_ALL_RING, R"({"cmd":"wtrace_all_stats"})",
         R"({"cmd":"wtrace_all_dump","count":1})", R"({"cmd":"wtrace_all_dump","count":1,"newest":1})",
         [](uint64_t i) { store_at(0x100008u, uint32_t(i), 4); }},
        {"read", R"({"cmd":"rtrace_clear"})", DEBUG_MMIO_RING, R"({"cmd":"rtrace_stats"})",
         R"({"cmd":"rtrace_dump","count":1})", R"({"cmd":"rtrace_dump","count":1,"newest":1})",
         [](uint64_t i) { debug_server_trace_mmio_read(0x1F801070u, uint32_t(i), 4); }},
        {"write", R"({"cmd":"mmio_clear"})", DEBUG_MMIO_RING, nullptr, R"({"cmd":"mmio_dump","count":1})",
         R"({"cmd":"mmio_dump","count":1,"newest":1})",
         [](uint64_t i) { debug_server_trace_mmio_write(0x1F801074u, uint32_t(i), 2); }},
        {"sreg", R"({"cmd":"sreg_trace_clear"})", DEBUG_SREG_RING, nullptr,
         R"({"cmd":"sreg_trace_dump","count":1,"seq_lo":"0"})", R"({"cmd":"sreg_trace_dump","count":1,"newest":1})",
         [](uint64_t i) {
             // The saved-register dump request carries seq_lo because a plain count would list the
             // newest records. Starting from 0, which is already overwritten, must give the oldest
             // one held.
             DebugSregRecord r{};
             r.tcb = uint32_t(i & 3);
             r.frame = uint32_t(i);
             debug_sreg_record(&r);
         }},
        // nothing records calls yet: records put in place as a recorder would
        {"call focus", R"({"cmd":"call_focus_reset"})", DEBUG_CALL_FOCUS_RING, R"({"cmd":"call_focus_stats"})",
         R"({"cmd":"call_focus_dump","count":1})", R"({"cmd":"call_focus_dump","count":1,"newest":1})",
         [](uint64_t i) {
             // The record's place is its sequence number modulo the ring size, and the global
             // counter holds the next number to give out. Both must be set together, since the
             // dump derives the oldest and newest records from the counter.
             DebugCallFocusRecord &r = g_debug_call_focus.ring[i % DEBUG_CALL_FOCUS_RING];
             r = DebugCallFocusRecord{};
             r.seq = i;
             r.func = 0x80010000u;
             g_debug_call_focus.seq = i + 1;
         }},
    };
    // The stores for the transition ring are also counted by the boot log, so it is emptied before
    // the loop. Its total is then exactly what that one row feeds.
    ask(R"({"cmd":"wtrace_boot_reset"})");
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        ask(c.reset);
        // For the ranged ring this makes 262147 records in 262144 places, so numbers 0, 1 and 2
        // are overwritten and 3 is the oldest left.
        for (uint64_t i = 0; i < c.cap + 3; i++) c.feed(i);
        const std::string total = "\"total\":" + std::to_string(c.cap + 3);
        if (c.stats) {
            const std::string s = ask(c.stats);
            EXPECT_NE(s.find(total + ",\"capacity\":" + std::to_string(c.cap) + ",\"oldest_seq\":3,\"newest_seq\":" +
                             std::to_string(c.cap + 2)),
                      std::string::npos)
                << s;
        }
        const std::string d = ask(c.dump), n = ask(c.newest);
        EXPECT_NE(d.find(total), std::string::npos) << d;
        EXPECT_NE(d.find("\"entries\":[{\"seq\":3,"), std::string::npos) << d;
        EXPECT_NE(n.find("\"entries\":[{\"seq\":" + std::to_string(c.cap + 2) + ","), std::string::npos) << n;
    }
    // the probe trace lists the newest records, oldest first
    ask(R"({"cmd":"probe_clear"})");
    // The probe trace is filled by hand in the same way, each record at its number modulo the ring
    // size and the counter one ahead.
    for (uint64_t i = 0; i < DEBUG_PROBE_TRACE + 3; i++) {
        DebugProbeRecord &r = g_debug_probe_trace.ring[i % DEBUG_PROBE_TRACE];
        r = DebugProbeRecord{};
        r.seq = i;
        g_debug_probe_trace.seq = i + 1;
    }
    // With a count of 2 the list must begin one before the newest record, not at the oldest one
    // held.
    const std::string probes = ask(R"({"cmd":"probe_trace","count":2})");
    EXPECT_NE(probes.find("\"total\":" + std::to_string(DEBUG_PROBE_TRACE + 3) + ",\"available\":" +
                          std::to_string(DEBUG_PROBE_TRACE) + ",\"entries\":[\n{\"seq\":" +
                          std::to_string(DEBUG_PROBE_TRACE + 1) + ","),
              std::string::npos)
        << probes.substr(0, 300);
    EXPECT_NE(probes.find("\n,{\"seq\":" + std::to_string(DEBUG_PROBE_TRACE + 2) + ","), std::string::npos)
        << probes.substr(0, 600);
    // Records placed in these two global rings by hand are removed again, as other tests expect
    // their totals to be 0.
    ask(R"({"cmd":"probe_clear"})");
    ask(R"({"cmd":"call_focus_reset"})");

    // the boot log keeps its first records and then only counts
    const std::string boot = ask(R"({"cmd":"wtrace_boot_stats"})");
    // The transition row fed 1048576 + 3 = 1048579 stores. The log kept the first 262144 of them,
    // while the total and the newest sequence number went on counting.
    EXPECT_NE(boot.find("\"total\":1048579,\"stored\":262144,\"capacity\":262144,\"newest_seq\":1048578,"),
              std::string::npos)
        << boot;
    EXPECT_NE(boot.find("\"full\":true"), std::string::npos) << boot;
    // The newest stored record is 262143, the last one that fitted, and not the newest one
    // counted.
    const std::string last = ask(R"({"cmd":"wtrace_boot_dump","count":1,"newest":1})");
    EXPECT_NE(last.find("\"entries\":[{\"seq\":262143,"), std::string::npos) << last;

    // the freeze dump's writers: the newest n, oldest first
    const std::string text = freeze_text([] {
        FdWriter *w = &s_writer;
        // The second argument is how many of the newest records to write. The bar put between the
        // two arrays lets the checks below tell where the second one begins.
        debug_server_freeze_dump_wtrace_json(w, 2);
        fd_writer_puts(w, "|");
        debug_server_freeze_dump_wtrace_all_json(w, 1);
    });
    const std::string tail_seq = std::to_string(DEBUG_WTRACE_RING + 1), all_seq = std::to_string(DEBUG_WTRACE_ALL_RING + 2);
    EXPECT_EQ(text.rfind("[{\"seq\":" + tail_seq + ",", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("},{\"seq\":" + std::to_string(DEBUG_WTRACE_RING + 2) + ","), std::string::npos);
    EXPECT_NE(text.find("|[{\"seq\":" + all_seq + ","), std::string::npos);
    EXPECT_EQ(text.find("\"s0\""), std::string::npos) << "the freeze dump leaves the s registers out";
    ask(R"({"cmd":"wtrace_reset"})");
    ask(R"({"cmd":"wtrace_all_reset"})");
    // An empty ring is written as an empty array, and a null writer adds nothing, so three calls
    // leave just two pairs of brackets.
    EXPECT_EQ(freeze_text([] {
                  debug_server_freeze_dump_wtrace_json(&s_writer, 2);
                  debug_server_freeze_dump_wtrace_all_json(&s_writer, 2);
                  debug_server_freeze_dump_wtrace_json(nullptr, 2);
              }),
              "[][]");
}

TEST_F(DebugWatch, BootSummaryFollowsEachAddressesValues)
{
    ask(R"({"cmd":"wtrace_boot_reset"})");
    // A transition is a value that differs from the one before, with the first value counted too:
    // 0, 0, FF, FF, 0 gives 0, FF, 0, so 3 transitions in 5 writes. The first nonzero value is the
    // third store, number 2.
    for (uint32_t v : {0u, 0u, 0xFFu, 0xFFu, 0u}) store_at(0x79D44u, v, 4);
    // Ten different values make ten transitions, but the summary lists only the first eight and
    // gives the full number beside them. These stores are numbered 5 to 14. They form an entry of
    // their own although the four-byte stores at 0x79D44 cover the same bytes, because entries go
    // by starting address.
    for (uint32_t v = 1; v <= 10; v++) store_at(0x79D46u, v, 2);
    // With room for one address the first one seen is kept and overflow is set. The address filter
    // is different: what it leaves out does not count as overflow. A dump count of 0 is raised to
    // 1.
    run({
        {{R"({"cmd":"wtrace_boot_summary"})"},
         {"\"total\":15,\"stored\":15,\"distinct\":2,\"overflow\":false,",
          "{\"addr\":\"0x00079D44\",\"writes\":5,\"first_seq\":0,\"last_seq\":4,",
          "\"nonzero_writes\":2,\"min_new\":\"0x00000000\",\"max_new\":\"0x000000FF\",\"or_new\":\"0x000000FF\","
          "\"has_ff\":true,\"has_ffff\":false,\"first_nonzero_seq\":2,\"first_nonzero_new\":\"0x000000FF\",",
          "\"transitions\":[\"0x00000000\",\"0x000000FF\",\"0x00000000\"],\"transition_count\":3}",
          "\"transitions\":[\"0x00000001\",\"0x00000002\",\"0x00000003\",\"0x00000004\",\"0x00000005\","
          "\"0x00000006\",\"0x00000007\",\"0x00000008\"],\"transition_count\":10}"}},
        {{R"({"cmd":"wtrace_boot_summary","max_addrs":1})"},
         {"\"distinct\":1,\"overflow\":true,"},
         {"0x00079D46"}},
        {{R"({"cmd":"wtrace_boot_summary","addr_lo":"79D46","addr_hi":"79D48"})"},
         {"\"distinct\":1,\"overflow\":false,", "\"first_w\":2,"}},
        {{R"({"cmd":"wtrace_boot_dump","count":0})"}, {"\"emitted\":1}"}},
        {{R"({"cmd":"wtrace_boot_dump","count":2,"newest":1})"},
         {"[{\"seq\":14,\"addr\":\"0x00079D46\",", "\"emitted\":2}"}},
        {{R"({"cmd":"wtrace_boot_reset"})", R"({"cmd":"wtrace_boot_summary"})"},
         {"\"total\":0,\"stored\":0,\"distinct\":0,\"overflow\":false,\"entries\":[]}"}},
    });
}

TEST_F(DebugWatch, SavedRegisterSearchAroundAMatch)
{
    ask(R"({"cmd":"sreg_trace_clear"})");
    // 100 records of two threads; record 50 is thread 1 yielding with s0 and
    // s1 zero, the only such record
    for (uint32_t i = 0; i < 100; i++) {
        DebugSregRecord r{};
        // Even records belong to thread 1 and odd ones to thread 2, which is why a search for
        // thread 2 cannot find record 50.
        r.tcb = 1 + (i & 1);
        r.func = i == 50 ? 0x800171D4u : 0x80010000u + i;
        // All other records have a nonzero s0 of i + 1, so s0 also identifies the record when it
        // appears as another one's prev_s0.
        r.s[0] = i == 50 ? 0 : i + 1;
        r.s[1] = i == 50 ? 0 : 7;
        r.frame = 1000 + i;
        debug_sreg_record(&r);
    }
    // By default a search wants a yield with zero registers; yield_only and zero set to 0 drop
    // those conditions. The thread filter also applies to the records listed around the match, so
    // 98 is missing between 97 and 99. A window of 500 is cut to 80: the match at 0 is followed by
    // records up to 80 and no further. Plain dumps take the newest ten, and newest only reverses
    // their order.
    run({
        {{R"({"cmd":"sreg_trace_find","window":2})"},
         {"\"found\":true,\"match_seq\":50,\"match_frame\":1050,\"entries\":[{\"seq\":48,",
          "{\"seq\":52,\"frame\":1052,"},
         {"\"seq\":47,", "\"seq\":53,"}},
        // prev_s0 is the same thread's previous s0 (record 48's s0 is 49)
        {{R"({"cmd":"sreg_trace_find","window":0})"},
         {"\"entries\":[{\"seq\":50,", "\"prev_s0\":\"0x00000031\""},
         {"\"seq\":49,", "\"seq\":51,"}},
        {{R"({"cmd":"sreg_trace_find","window":3,"tcb":"2"})"}, {"\"found\":false,\"entries\":[]}"}},
        {{R"({"cmd":"sreg_trace_find","window":3,"tcb":"2","yield_only":0,"zero":0,"newest":1})"},
         {"\"match_seq\":99,", "[{\"seq\":97,", "{\"seq\":99,"},
         {"\"seq\":98,"}},
        {{R"({"cmd":"sreg_trace_find","window":500,"yield_only":0,"zero":0})"},
         {"\"match_seq\":0,", "{\"seq\":80,"},
         {"\"seq\":81,"}},
        {{R"({"cmd":"sreg_trace_dump","count":10})"}, {"\"entries\":[{\"seq\":90,", "\"emitted\":10}"}},
        {{R"({"cmd":"sreg_trace_dump","count":10,"newest":1})"},
         {"\"entries\":[{\"seq\":99,", "{\"seq\":90,", "\"emitted\":10}"}},
        // a filter without seq_lo searches every held record
        {{R"({"cmd":"sreg_trace_dump","count":2,"tcb":"1"})"},
         {"\"entries\":[{\"seq\":0,", "{\"seq\":2,", "\"emitted\":2}"}},
        {{R"({"cmd":"sreg_trace_dump","count":5,"frame_lo":"1098"})"}, {"[{\"seq\":98,", "\"emitted\":2}"}},
    });
}

TEST_F(DebugWatch, DmaStoresCarryTheirChannelAndStartingStore)
{
    // the ordering-table clear (channel 6) writes four words downwards
    // from 0x100010; the store that started it was at 0x80012344
    PsxDiagHooks row = *psx_diag_hooks_neutral();
    // Only the write recorder is added to the neutral row, so nothing but stores is passed on to
    // the diagnostics.
    row.debug_server_trace_write_check = debug_server_trace_write_check;
    psx_diag_hooks_set(&row);
    dma_init();
    // The range covers all four words, from 0x100004 to 0x100010. The reset after it makes the
    // first word record number 0.
    ask(R"({"cmd":"wtrace_range","lo":"100000","hi":"100020"})");
    ask(R"({"cmd":"wtrace_reset"})");
    // Sets channel 6's enable bit in the DMA control register and keeps the other channels' bits
    // as they were. Without it the start below would do nothing.
    dma_write(0x1F8010F0u, dma_read(0x1F8010F0u) | 0x08000000u);
    dma_write(0x1F8010E0u, 0x80100010u);
    dma_write(0x1F8010E4u, 4);
    // Stands in for the CPU store that starts the transfer, so it must be set before the control
    // write. It is cleared right after, and the dump must still show it on the records.
    g_debug_last_store_pc = 0x80012344u;
    // Bits 24 and 28 start the channel at once, and bit 1 makes the address step downwards.
    // Address and word count have to be in place before this write.
    dma_write(0x1F8010E8u, 0x11000002u);
    g_debug_last_store_pc = 0;
    const std::string dump = ask(R"({"cmd":"wtrace_dump"})");
    EXPECT_NE(dump.find("\"total\":4,"), std::string::npos) << dump;
    // Each word points to the one below it: 0x100010 receives 0x0010000C, and so on down. The last
    // word, at 0x100004, has no successor and receives the end marker 0x00FFFFFF.
    EXPECT_NE(dump.find("{\"seq\":0,\"addr\":\"0x00100010\",\"old\":\"0x00000000\",\"new\":\"0x0010000C\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\"pc\":\"0x80012344\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"w\":4,\"dma_ch\":6}"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"addr\":\"0x00100004\",\"old\":\"0x00000000\",\"new\":\"0x00FFFFFF\""), std::string::npos)
        << dump;
    // The DMA registers and the hook row are global, so both are returned to their start state for
    // the tests that follow.
    dma_init();
    psx_diag_hooks_reset();
}

bool store_watched(uint32_t page)
{
    // The bitmap has one bit per page in 32-bit words. Page 0x150, for example, is bit 16 of word
    // 10.
    return (g_dirty_ram_store_watch_bitmap[page >> 5] >> (page & 31u)) & 1u;
}

// A watchpoint puts its page into the store watch while it lives, so bus
// stores there are recorded; when it goes, a page the code tracker watches
// for itself (low RAM, an overlay page) stays watched and keeps its own
// bookkeeping, and a plain page goes back to the fast path.
TEST_F(DebugWatch, AWatchpointHoldsItsPageOnlyWhileItLives)
{
    PsxDiagHooks row = *psx_diag_hooks_neutral();
    row.debug_server_trace_write_check = debug_server_trace_write_check;
    psx_diag_hooks_set(&row);
    // Makes the page at 0x140000 one that the code tracker watches for itself, for the third case.
    // Page 0x150000 gets no such range and is the plain page.
    overlay_watch_set_range(0x140000u, 0x1000u);
    // With every range removed, only the watchpoint can cause a record, so the totals below count
    // its stores alone.
    ask(R"({"cmd":"wtrace_disarm_all"})");
    const struct {
        const char *addr;
        uint32_t offset;
        bool tracker;  // watched by the code tracker on its own
    } cases[] = {
        {"80150010", 0x150010u, false},
        {"80002010", 0x002010u, true},
        {"80140010", 0x140010u, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.addr);
        const uint32_t page = c.offset >> DIRTY_RAM_PAGE_SHIFT;
        // The state before arming is checked as well; otherwise a page that was already watched
        // would make the next check pass for the wrong reason.
        EXPECT_EQ(store_watched(page), c.tracker);
        ask(std::string(R"({"cmd":"watch","addr":")") + c.addr + "\"}");
        EXPECT_TRUE(store_watched(page));
        ask(R"({"cmd":"wtrace_reset"})");
        // The store goes through the bus with a segment address, while the record must show the
        // plain RAM offset.
        psx_write_byte(0x80000000u | c.offset, 0x5A);
        const std::string dump = ask(R"({"cmd":"wtrace_dump"})");
        char want[64];
        snprintf(want, sizeof want, "\"addr\":\"0x%08X\",\"old\":", c.offset);
        EXPECT_NE(dump.find("\"total\":1,"), std::string::npos) << dump;
        EXPECT_NE(dump.find(want), std::string::npos) << dump;
        ask(std::string(R"({"cmd":"unwatch","addr":")") + c.addr + "\"}");
        // Removing the watchpoint must give back the state from before: watched for the tracker's
        // own pages, unwatched for the plain one.
        EXPECT_EQ(store_watched(page), c.tracker);
        // Taken after the first store, so the comparison below sees the effect of the second store
        // alone.
        const uint32_t gen = overlay_watch_pagegen_sum(0x140000u, 0x1000u);
        // This store must not be recorded, so the total stays at 1. The overlay range's generation
        // rises by one only when the store falls inside it, which shows that the tracker's own
        // bookkeeping outlives the watchpoint.
        psx_write_byte(0x80000000u | c.offset, 0xA5);
        EXPECT_NE(ask(R"({"cmd":"wtrace_stats"})").find("\"total\":1,"), std::string::npos) << "recorded unwatched";
        EXPECT_EQ(overlay_watch_pagegen_sum(0x140000u, 0x1000u), gen + (c.offset == 0x140010u ? 1u : 0u));
    }
    // The overlay range is global too and would otherwise keep its page watched in later tests.
    overlay_watch_clear_range(0x140000u, 0x1000u);
    psx_diag_hooks_reset();
}

// Device-register accesses through the bus reach the two rings by the
// diagnostics' row: reads only inside the read ranges, writes but the GPU's
// command port.
TEST_F(DebugWatch, BusDeviceAccessesReachTheirRings)
{
    // Installs the real hook row, where the tests above set a single entry, so this checks the
    // wiring from the bus to both rings.
    diagnostics_install();
    ask(R"({"cmd":"rtrace_clear"})");
    ask(R"({"cmd":"mmio_clear"})");
    (void)psx_read_word(0x1F801070u);
    (void)psx_read_word(0x1F801100u);  // a timer: outside the read ranges
    psx_write_half(0x1F801074u, 0x0005u);
    // This write must not appear, so the write ring's total is 1 and not 2.
    psx_write_word(0x1F801810u, 0u);  // a GP0 word
    // Both rings are read before the interrupt mask is set back to 0, because that write would be
    // recorded as well.
    const std::string reads = ask(R"({"cmd":"rtrace_dump"})"), writes = ask(R"({"cmd":"mmio_dump"})");
    psx_write_half(0x1F801074u, 0u);
    psx_diag_hooks_reset();
    EXPECT_NE(reads.find("\"total\":1,"), std::string::npos) << reads;
    EXPECT_NE(reads.find("\"addr\":\"0x1F801070\""), std::string::npos) << reads;
    EXPECT_NE(reads.find("\"w\":4}"), std::string::npos) << reads;
    EXPECT_NE(writes.find("\"total\":1,"), std::string::npos) << writes;
    EXPECT_NE(writes.find("\"addr\":\"0x1F801074\",\"val\":\"0x00000005\""), std::string::npos) << writes;
    EXPECT_NE(writes.find("\"w\":2}"), std::string::npos) << writes;
}

TEST_F(DebugWatch, WatchedWordRingKeepsTheNewest32)
{
    // The counter runs on across tests and is not reset here, so the expected totals are relative
    // to this value.
    const uint64_t before = g_d44_seq;
    psx_write_word(0x80079D44u, 0x11);
    psx_write_word(0x80079D44u, 0x22);
    const std::string two = ask(R"({"cmd":"d44_ring"})");
    EXPECT_NE(two.find("\"total\":" + std::to_string(before + 2)), std::string::npos) << two;
    EXPECT_NE(two.find("\"old\":\"0x00000011\",\"new\":\"0x00000022\""), std::string::npos) << two;
    // These 40 stores replace all 32 places. The last value is 39, or 0x27, and the oldest record
    // held is numbered total - 32.
    for (int i = 0; i < 40; i++) psx_write_word(0x80079D44u, uint32_t(i));
    const std::string full = ask(R"({"cmd":"d44_ring"})");
    const uint64_t total = g_d44_seq;
    EXPECT_NE(full.find("\"entries\":[{\"seq\":" + std::to_string(total - 32) + ","), std::string::npos) << full;
    EXPECT_NE(full.find("\"new\":\"0x00000027\""), std::string::npos) << full;
}

TEST_F(DebugWatch, ProbePresetsAndLists)
{
    // For each preset the table gives the number of addresses as text, the address in the first
    // slot and one other address that must be in the list.
    struct {
        int qv;
        const char *n, *first, *other;
    } presets[] = {
        {1, "9", "0x00044580", "0x00044EC8"}, {2, "8", "0x00044580", "0x000440A0"},
        {3, "8", "0x0006A52C", "0x0006A6B8"}, {4, "9", "0x0006A608", "0x000444EC"},
        {5, "8", "0x0006AAF0", "0x0006AD20"}, {7, "9", "0x00044580", "0x00044C80"},
    };
    // Each arm replaces the preset before it; the count in the reply would otherwise grow from row
    // to row.
    for (const auto &p : presets) {
        const std::string arm = ask("{\"cmd\":\"pc_probe_arm\",\"qv_intro\":" + std::to_string(p.qv) + "}");
        EXPECT_NE(arm.find(std::string("\"armed\":1,\"n_pcs\":") + p.n + ",\"sample_max\":32,\"qv_intro\":" +
                           std::to_string(p.qv) + "}"),
                  std::string::npos)
            << arm;
        const std::string dump = ask(R"({"cmd":"pc_probe_dump"})");
        EXPECT_NE(dump.find(std::string("\"slots\":[\n{\"pc\":\"") + p.first + "\""), std::string::npos) << dump;
        EXPECT_NE(dump.find(std::string("{\"pc\":\"") + p.other + "\""), std::string::npos) << dump;
    }
    std::string twenty;
    // The addresses are written in decimal, starting with 2147549188 for 0x80010004, so the list
    // parser has to take decimal as well as hex. Twenty are more than the sixteen slots.
    for (int i = 1; i <= 20; i++) twenty += std::to_string(0x80010000 + 4 * i) + ",";
    // An address already in the preset is not added twice, even with segment bits on it. In the
    // mixed list the zeros are dropped and 010 is read as octal 8, leaving one entry. Sample
    // counts are held to 1 to 64 and watch hits to at most 1024. For xprobe_watch, leaving targets
    // out only reports the list, while an empty text clears it.
    run({
        {{R"({"cmd":"pc_probe_arm","qv_intro":1,"pcs":"0x80044580"})"}, {"\"n_pcs\":9,"}},
        {{R"({"cmd":"pc_probe_arm","pcs":")" + twenty + "\"}"}, {"\"n_pcs\":16,"}},
        {{R"({"cmd":"pc_probe_arm","pcs":"0 0x0\t010"})", R"({"cmd":"pc_probe_dump"})"},
         {"\"n_pcs\":1,", "{\"pc\":\"0x00000008\","}},
        {{R"({"cmd":"pc_probe_arm","n":0,"pcs":"1"})"}, {"\"sample_max\":1,"}},
        {{R"({"cmd":"pc_probe_arm","n":100,"pcs":"1"})"}, {"\"sample_max\":64,"}},
        {{R"({"cmd":"pc_probe_arm","qv_intro":0})"}, {err("pc_probe_arm needs pcs=... and/or qv_intro=1..5")}},
        {{R"({"cmd":"pc_probe_dump"})"}, {"\"armed\":0,\"n_pcs\":0,"}},
        {{R"({"cmd":"cyc_watch","pc":"80010000"})"},
         {"\"anchor\":\"0x80010000\",\"anchor_phys\":\"0x00010000\",\"end\":\"0x00000000\",\"end_phys\":\"0x00000000\","
          "\"region\":0,\"max_hits\":16}"}},
        {{R"({"cmd":"cyc_watch","pc":"80010000","end":"0x80000000","n":5000})"}, {"\"region\":0,\"max_hits\":1024}"}},
        {{R"({"cmd":"cyc_watch"})"}, {err("cyc_watch requires pc")}},
        {{R"({"cmd":"cyc_watch_clear"})", R"({"cmd":"cyc_watch_dump"})"},
         {"\"armed\":0,\"max_hits\":1024,\"hits\":0,\"entries\":[\n]}"}},
        {{R"({"cmd":"probe_trace","count":0})"}, {"\"total\":0,\"available\":0,\"entries\":[\n]}"}},
        {{R"({"cmd":"ra_load_watch","value":"80012345"})"},
         {"\"watch\":\"0x80012345\",\"valid\":0,", "\"zero\":\"0x00000000\"", "\"ra\":\"0x00000000\"}}"}},
        {{R"({"cmd":"s3_smear_watch","lo":"10","hi":"20"})"}, {"\"armed\":true,\"lo\":\"0x00000010\",\"hi\":\"0x00000020\""}},
        {{R"({"cmd":"xprobe_watch","targets":"0x80010000;0x80020000"})"},
         {"\"count\":2,\"watching\":[\"0x00010000\",\"0x00020000\"]}"}},
        {{R"({"cmd":"xprobe_watch"})"}, {"\"count\":2,"}, {"\"note\""}},
        {{R"({"cmd":"xprobe_watch","targets":""})"}, {"\"count\":0,\"watching\":[],\"note\":\"no targets watched"}},
        {{R"({"cmd":"xprobe_arm","frame_trip":3})"}, {"\"frame_trip\":3,\"stk_kb\":0,\"warmup\":0}"}},
        {{R"({"cmd":"xprobe"})"}, {"\"xprobe\":{", "\"frame_trip\": 3,"}},
    });
    // The same probes can be armed by switches read at the start. The preset then keeps 48
    // samples, where the command's default is 32, and an end address above the start makes the
    // watch a region.
    stop();
    psxtest::set_switch("PSX_QV_INTRO_PROBE", "2");
    psxtest::set_switch("PSX_CYC_WATCH", "80010000:80010100");
    psxtest::set_switch("PSX_CYC_WATCH_N", "5");
    start();
    run({
        {{R"({"cmd":"pc_probe_dump"})"}, {"\"armed\":1,\"n_pcs\":8,\"sample_max\":48,"}},
        {{R"({"cmd":"cyc_watch_dump"})"}, {"\"end_phys\":\"0x00010100\",\"region\":1,\"armed\":1,\"max_hits\":5,"}},
    });
    // Removed so that the next test's server does not start with probes armed.
    psxtest::set_switch("PSX_QV_INTRO_PROBE", nullptr);
    psxtest::set_switch("PSX_CYC_WATCH", nullptr);
    psxtest::set_switch("PSX_CYC_WATCH_N", nullptr);
}

TEST_F(DebugWatch, CallReturnWindow)
{
    const InterpState saved_lo_hi = g_interp;
    // A request with lo but no hi is refused and leaves the armed window as it was. An empty
    // window does disarm, and its reply says so. The disarm member is accepted as true or as 1.
    run({
        {{R"({"cmd":"callret_watch","lo":"80010000","hi":"80020000"})"},
         {"\"lo\":\"0x80010000\",\"hi\":\"0x80020000\",\"armed\":true}"}},
        {{R"({"cmd":"callret_watch","lo":"80030000"})"},
         {"\"ok\":false,\"error\":\"lo without hi\",\"armed\":true,\"lo\":\"0x80010000\",\"hi\":\"0x80020000\","}},
        {{R"({"cmd":"callret_watch","lo":"80010000","hi":"80010000"})"},
         {"\"armed\":false,\"note\":\"empty window (hi <= lo) - NOT recording\"}"}},
        {{R"({"cmd":"callret_watch","disarm":true})"},
         {"\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"}"}},
        {{R"({"cmd":"callret_watch","disarm":1})"}, {"\"armed\":false,"}},
        {{R"({"cmd":"callret_watch","lo":"0"})"}, {"legacy lo=0 spelling"}},
    });
    // 70 calls on the ring: the 64 newest, oldest first
    for (uint32_t i = 0; i < 70; i++) {
        // Records are placed as for the other rings, at their number modulo the ring size, with
        // cyc telling them apart in the reply.
        CallRetRecord &r = g_interp.callret_ring[i % CALLRET_RING_SIZE];
        r = CallRetRecord{};
        r.cyc = 1000 + i;
        r.pc = 0x80010000u + 4 * i;
    }
    // With 70 calls counted and 64 listed, the first entry is call 6 with cyc 1006 and the last is
    // call 69 with cyc 1069.
    g_interp.callret_seq = 70;
    run({{{R"({"cmd":"callret_watch"})"},
          {"\"armed\":false,", "\"total\":70,\"entries\":[{\"cyc\":1006,", "{\"cyc\":1069,"},
          {"\"cyc\":1005,"}}});
    // The counter goes back to 0 so that the calls put in by hand do not count for later tests.
    g_interp.callret_seq = 0;
    (void)saved_lo_hi;
}

TEST_F(DebugWatch, InstructionFreezeAndFreezeCheck)
{
    // Empties the function-entry log, so the first freeze checks have nothing to count and report
    // zeros for the lowest and highest function.
    g_debug_fn.entry_seq = 0;
    // The window of freeze_check is held to 1 to 65536. The freeze address loses its segment bits,
    // as range addresses do.
    run({
        {{R"({"cmd":"insn_freeze","addr":"80012340","nth":3})"}, {"\"freeze_addr\":\"0x00012340\",\"nth\":3}"}},
        {{R"({"cmd":"insn_freeze_status"})"}, {"\"freeze_addr\":\"0x00012340\",\"nth\":3,\"count\":0,\"frozen\":0,"}},
        {{R"({"cmd":"freeze_check","window":0})"},
         {"\"window\":1,\"recent_func_min\":\"0x00000000\",\"recent_func_max\":\"0x00000000\",\"recent_total\":0,",
          "\"hist\":[]}"}},
        {{R"({"cmd":"freeze_check","window":100000})"}, {"\"window\":65536,"}},
        {{R"({"cmd":"insn_freeze_snapshot"})"}, {"\"valid\":0,", "\"fp\":\"0x00000000\",\"ra\":\"0x00000000\"}}"}},
        {{R"({"cmd":"call_focus_stats"})"}, {"\"total\":0,\"capacity\":1048576,\"oldest_seq\":0,\"newest_seq\":0}"}},
        {{R"({"cmd":"dirty_insn_gate","lo":"100"})"}, {"\"gate_lo\":\"0x00000100\","}},
        {{R"({"cmd":"stack_profile"})"}, {"\"sp\":{"}},
    });
    // the dispatcher counted two of three, then the log froze
    g_interp.insn_freeze_count = 2;
    // Set by hand to imitate a log that has stopped, so the next requests can show what releases
    // it.
    g_insn_log_frozen = 1;
    // A request with only nth keeps the address, starts the count again at 0 and lets the log run
    // on.
    run({
        {{R"({"cmd":"insn_freeze","nth":2})", R"({"cmd":"insn_freeze_status"})"},
         {"\"freeze_addr\":\"0x00012340\",\"nth\":2,\"count\":0,\"frozen\":0,"}},
    });
    // Frozen again, because the row before released it. insn_freeze_target must release it too,
    // even without arguments.
    g_insn_log_frozen = 1;
    run({{{R"({"cmd":"insn_freeze_target"})", R"({"cmd":"insn_freeze_status"})"}, {"\"frozen\":0,"}}});
    // The freeze target lives in the interpreter's global state, so it is cleared here and does
    // not reach later tests.
    g_interp.insn_freeze_addr = 0;

    // 20 entries: X ten times, Y six, Z four, mixed
    const uint32_t X = 0x80011000u, Y = 0x80012000u, Z = 0x80013000u;
    // The functions are mixed so that the histogram has to sort by count. The last four are Z, X,
    // Y, X, which is why a window of 4 counts X twice.
    const uint32_t order[20] = {Y, X, Z, X, Y, X, X, Z, Y, X, X, Y, Z, X, Y, X, Z, X, Y, X};
    for (uint32_t i = 0; i < 20; i++) {
        g_debug_fn.entry[i] = DebugFnEntry{};
        g_debug_fn.entry[i].seq = i;
        g_debug_fn.entry[i].func = order[i];
    }
    g_debug_fn.entry_seq = 20;
    run({
        {{R"({"cmd":"freeze_check"})"},
         {"\"recent_func_min\":\"0x80011000\",\"recent_func_max\":\"0x80013000\",\"recent_total\":20,",
          "\"hist\":[{\"func\":\"0x80011000\",\"count\":10},{\"func\":\"0x80012000\",\"count\":6},"
          "{\"func\":\"0x80013000\",\"count\":4}]}",
          "\"fn_entry_total\":20,"}},
        {{R"({"cmd":"freeze_check","window":4})"}, {"\"recent_total\":4,", "{\"func\":\"0x80011000\",\"count\":2}"}},
    });
    g_debug_fn.entry_seq = 0;

    // call focus: records injected, one function's selected
    DebugCallFocus &c = g_debug_call_focus;
    // Odd records belong to 0x80010000 and even ones to 0x80020000, and the frames run from 10 to
    // 15.
    for (uint32_t i = 0; i < 6; i++) {
        c.ring[i] = DebugCallFocusRecord{};
        c.ring[i].seq = i;
        c.ring[i].func = i % 2 ? 0x80010000u : 0x80020000u;
        c.ring[i].frame = 10 + i;
    }
    c.seq = 6;
    // The upper frame bound is exclusive: 11 to 13 selects frames 11 and 12, which are records 1
    // and 2, listed newest first.
    run({
        {{R"({"cmd":"call_focus_dump","func":"80010000"})"},
         {"[{\"seq\":1,", "{\"seq\":3,", "{\"seq\":5,", "\"emitted\":3}"},
         {"\"func\":\"0x80020000\""}},
        {{R"({"cmd":"call_focus_dump","frame_lo":"11","frame_hi":"13","newest":1})"},
         {"\"entries\":[{\"seq\":2,", "{\"seq\":1,", "\"emitted\":2}"}},
        {{R"({"cmd":"call_focus_reset"})", R"({"cmd":"call_focus_stats"})"}, {"\"total\":0,"}},
    });
}

TEST(FreezeHistogram, ReplacementRuleTable)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> funcs;
        std::vector<DebugHistEntry> want;
    };
    // The histogram has 16 slots, so 17 different functions are one too many. In seventeen each
    // occurs once, and the newcomer takes over the first slot, that of function 1. In full_twice
    // each slot already counts 2 when 99 arrives, so no slot is given up.
    std::vector<uint32_t> seventeen, full_twice;
    for (uint32_t f = 1; f <= 17; f++) seventeen.push_back(f);
    std::vector<DebugHistEntry> after17;
    after17.push_back({17, 1});
    for (uint32_t f = 2; f <= 16; f++) after17.push_back({f, 1});
    for (uint32_t f = 1; f <= 16; f++) full_twice.insert(full_twice.end(), {f, f});
    full_twice.push_back(99);
    std::vector<DebugHistEntry> twice;
    for (uint32_t f = 1; f <= 16; f++) twice.push_back({f, 2});
    const Case cases[] = {
        {"empty", {}, {}},
        {"ties keep table order", {5, 3, 5, 3, 7}, {{5, 2}, {3, 2}, {7, 1}}},
        {"the 17th takes the lowest single", seventeen, after17},
        {"no single: the newcomer is dropped", full_twice, twice},
    };
    for (const Case &c : cases) {
        DebugHistEntry out[DEBUG_HIST_SLOTS];
        // Both start at 7 so that the zeros expected for an empty list must come from the function
        // itself.
        uint32_t lo = 7, hi = 7;
        const int n = debug_freeze_hist(c.funcs.data(), uint32_t(c.funcs.size()), out, &lo, &hi);
        // ASSERT stops here on a wrong count, since the loop below would otherwise index past the
        // end of the expected list.
        ASSERT_EQ(n, int(c.want.size())) << c.name;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(out[i].func, c.want[i].func) << c.name << " at " << i;
            EXPECT_EQ(out[i].count, c.want[i].count) << c.name << " at " << i;
        }
        if (c.funcs.empty()) {
            EXPECT_EQ(lo, 0u);
            EXPECT_EQ(hi, 0u);
        }
    }
}

TEST(WtraceRanges, ParseTable)
{
    // Spaces, commas and semicolons all separate ranges, and a trailing separator is allowed.
    // Errors count entries from 1. An empty text is no error and gives 0 ranges.
    struct {
        const char *text;
        int n;
        const char *error;
    } cases[] = {
        {"", 0, ""},
        {"79D40-79D48", 1, ""},
        {" 0x100-0x200 ;300-400,", 2, ""},
        {"A0000100-A0000200", 1, ""},
        {"200-100", -1, "range 1: expected hex lo-hi"},
        {"100-200,zz", -1, "range 2: expected hex lo-hi"},
        {"100-", -1, "range 1: expected hex lo-hi"},
        {"100-200x", -1, "range 1: expected hex lo-hi"},
        {"1-2 3-4 5-6", -1, "range 3: more than 2 ranges"},
    };
    for (const auto &c : cases) {
        // The array has exactly the two places given as the limit, so a third range must be
        // refused before it is stored.
        DebugRange r[2] = {};
        char error[96];
        EXPECT_EQ(debug_wtrace_parse_ranges(c.text, r, 2, error, sizeof error), c.n) << c.text;
        // The buffer is not initialised here, so the parser has to write an empty text on success
        // as well.
        EXPECT_STREQ(error, c.error) << c.text;
        // Only this row checks the stored bounds: the segment bits of both ends must be gone.
        if (c.n > 0 && std::string(c.text) == "A0000100-A0000200") {
            EXPECT_EQ(r[0].lo, 0x100u);
            EXPECT_EQ(r[0].hi, 0x200u);
        }
    }
}

}  // namespace
