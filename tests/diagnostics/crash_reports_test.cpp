// Every way a process ends leaves a complete last-run report in its working
// folder: a normal exit, a quit signal, abort, a bad memory access, a fatal
// halt and a fatal guest trap (which also writes its crash line). A guest
// that spins gets a freeze dump while the heartbeat keeps being rewritten.
// Each run uses a copy of the probe in a folder of its own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Constructing one runs the probe to its end, so the member functions read what a finished process
// left. dir is declared before run, so it exists first and is destroyed last.
struct Ending {
    psxtest::TempDir dir{"psx_crash"};
    psxtest::ProgramRun run;

    // stale: temporaries a killed run left, planted before this one
    explicit Ending(const char* mode, std::initializer_list<const char*> stale = {})
    {
        // The copy's file name matters: the bad access test looks for it in the module name of the
        // fault.
        const fs::path exe = dir.path() / "kelvanite";
        fs::copy_file(CRASH_PROBE, exe);
        // Each planted file holds cut-off JSON, as from a write broken off half way. They must
        // stand before the run, since it is the probe that has to clear them away.
        for (const char* name : stale)
            std::ofstream(dir.path() / name) << "{\"half";
        // the probe's scratch folders go into this run's folder, so a probe the
        // hang watchdog kills leaves nothing in the shared temporary folder
        run = psxtest::run_program(exe, {mode}, {{"TMPDIR", dir.path().string()}}, dir.path());
    }
    fs::path file(const std::string& name) const { return dir.path() / name; }
    json read(const std::string& name) const
    {
        const std::string text = psxtest::read_text_file(file(name));
        EXPECT_FALSE(text.empty()) << name << " missing; stderr: " << run.err;
        // With exceptions turned off, bad JSON gives a discarded value, which the next line
        // reports with the start of the text instead of a throw ending the test.
        json j = json::parse(text, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << name << " is not valid JSON:\n" << text.substr(0, 2000);
        return j;
    }
    // Directory order is not fixed, so callers count the matches or expect a single one.
    std::vector<std::string> files_matching(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }
    // The guest endings run the harness: its scratch ROM must not outlive a
    // probe that ends without static destructors (_Exit, a fatal trap).
    void expect_no_scratch_rom() const
    {
        // Comparing whole lists rather than sizes makes a failure print the leftover names.
        EXPECT_EQ(files_matching("psx_cg_rom."), std::vector<std::string>{}) << "left in the temporary folder";
    }
    // No temporary of an atomic write may be left over.
    void expect_no_temporaries() const
    {
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().extension(), ".tmp") << "left over: " << e.path().filename();
    }
};

// Shared by endings of different kinds, so it looks at the shape and leaves the values to the
// tests. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_report_shape(const json& r)
{
    for (const char* key : {"reason", "exit_origin", "build", "timestamp", "frame", "dispatch_depth", "cpu",
                            "ram_peeks", "overlay_loader", "recent_fn", "native_stack", "dispatch_tail",
                            "unknown_dispatch_tail", "segment_misses", "dirty_block_tail"})
        EXPECT_TRUE(r.contains(key)) << key;
    EXPECT_TRUE(std::regex_match(r.value("timestamp", ""), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    ASSERT_TRUE(r["native_stack"].is_object()) << "the complete report replaces the early one";
    EXPECT_TRUE(r["native_stack"].contains("frames"));
}

TEST(CrashReportTest, NormalExitAndQuitSignal)
{
    // One name has a single number and the other two; temporaries of both forms must be gone after
    // the run.
    Ending exit("exit", {"psx_last_run_report.json.99999.tmp", "psx_last_run_report.json.99999.3.tmp"});
    EXPECT_EQ(exit.run.exit_code, 0) << exit.run.err;
    const json r = exit.read("psx_last_run_report.json");
    expect_report_shape(r);
    EXPECT_EQ(r["reason"], "atexit");
    EXPECT_EQ(r["exit_origin"], "menu_quit");
    ASSERT_TRUE(r["cpu"].is_object());
    EXPECT_EQ(r["cpu"]["gpr"][31], "0x80010010");
    // The probe set ra to 0x80010010, so this window begins 0x20 bytes before the register, while
    // the one for s0 begins 0x10 before.
    EXPECT_EQ(r["ram_peeks"]["ra"]["addr"], "0x8000FFF0");
    EXPECT_EQ(r["ram_peeks"]["s0"]["addr"], "0x1F7FFFF8") << "16 bytes below s0, outside RAM and scratchpad";
    EXPECT_EQ(r["ram_peeks"]["s0"]["len"], 0);
    exit.expect_no_temporaries();

    Ending term("sigterm");
    // Though a signal asked for the end, the process leaves through a normal exit, with code 0 and
    // reason "atexit". Only exit_origin tells it from a quit by the menu.
    EXPECT_EQ(term.run.exit_code, 0) << term.run.err;
    const json t = term.read("psx_last_run_report.json");
    EXPECT_EQ(t["reason"], "atexit");
    EXPECT_EQ(t["exit_origin"], "signal_sigterm");
    EXPECT_TRUE(t["cpu"].is_null()) << "no CPU registered";
    EXPECT_EQ(t["ram_peeks"]["ra"]["addr"], "0x00000000");
    EXPECT_EQ(t["ram_peeks"]["jal_target"]["len"], 0);
}

TEST(CrashReportTest, AbortAndBadAccessEndBySignalWithAReport)
{
    Ending abrt("abort");
    // Death by a signal arrives as 128 plus the signal's number, the way shells report it.
    EXPECT_EQ(abrt.run.exit_code, 128 + SIGABRT) << "the process still ends by the signal";
    const json a = abrt.read("psx_last_run_report.json");
    expect_report_shape(a);
    EXPECT_EQ(a["reason"], "signal_" + std::to_string(SIGABRT));
    EXPECT_FALSE(a.contains("seh"));

    Ending segv("segv");
    // The probe would return 3 if its write to address 0x10 went through, so this code also proves
    // that the write faulted.
    EXPECT_EQ(segv.run.exit_code, 128 + SIGSEGV);
    const json s = segv.read("psx_last_run_report.json");
    expect_report_shape(s);
    EXPECT_EQ(s["reason"], "seh");
    ASSERT_TRUE(s.contains("seh"));
    EXPECT_EQ(s["seh"]["access"], "write");
    EXPECT_EQ(s["seh"]["fault_addr"], "0x0000000000000010");
    EXPECT_NE(s["seh"]["module"].get<std::string>().find("kelvanite"), std::string::npos)
        << "the fault lies in the probe's own image";
    EXPECT_TRUE(s["seh"]["stack_scan"].is_array());
    EXPECT_GT(s["native_stack"]["total_frames"].get<int>(), 0);
    segv.expect_no_temporaries();
}

TEST(CrashReportTest, FatalHaltWritesReportAndFatalDump)
{
    Ending fatal("fatal");
    EXPECT_EQ(fatal.run.exit_code, 1);
    EXPECT_NE(fatal.run.err.find("FATAL: bad \"opcode\"\nat 0x80012345"), std::string::npos) << fatal.run.err;
    const json r = fatal.read("psx_last_run_report.json");
    expect_report_shape(r);
    EXPECT_EQ(r["reason"], "bad \"opcode\"at 0x80012345") << "quote kept, newline dropped";
    // The prefix contains the backend name that the probe passed to freeze_heartbeat_start.
    const auto dumps = fatal.files_matching("psx_freeze_dump_psx-runtime_");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(std::regex_match(dumps[0], std::regex(R"(psx_freeze_dump_psx-runtime_\d+_0\.json)"))) << dumps[0];
    const json d = fatal.read(dumps[0]);
    EXPECT_EQ(d["wedge_kind"], 4);
    EXPECT_EQ(d["wedge_kind_name"], "fatal");
    EXPECT_EQ(d["main_stack"], json::array());
}

TEST(FreezeWatchdogTest, HeartbeatCarriesTheFatalReasonAsValidJson)
{
    Ending run("fatal-heartbeat");
    EXPECT_EQ(run.run.exit_code, 0) << run.run.err;
    const json hb = run.read("psx_freeze_heartbeat.json");
    // The heartbeat turns a newline into a blank where the last-run report drops it, so the two
    // can show the same reason differently.
    EXPECT_EQ(hb["fatal"], "say \"hi\" \\end") << "quote and backslash escaped, the newline a blank";
    EXPECT_EQ(hb["backend"], "psx-runtime");
}

TEST(CrashReportTest, GuestTrapWritesItsCrashLineAndTheReport)
{
    Ending brk("break");
    EXPECT_EQ(brk.run.exit_code, 1) << brk.run.err;
    const std::string line = psxtest::read_text_file(brk.file("psx_crash.txt"));
    EXPECT_EQ(line.rfind("BREAK @ PC=0x", 0), 0u) << line;
    const json r = brk.read("psx_last_run_report.json");
    expect_report_shape(r);
    // The report and the crash line must hold the same text; only the closing newline of the file
    // differs.
    EXPECT_EQ(r["reason"].get<std::string>() + "\n", line);
    // The probe's main puts 0x1F800008 into this register before the guest starts, so a report
    // showing that value would hold the registers from before the run.
    EXPECT_EQ(r["cpu"]["gpr"][16], "0x001F0000") << "the guest's registers at the trap";
    EXPECT_EQ(brk.files_matching("psx_freeze_dump_").size(), 1u);
    brk.expect_no_scratch_rom();
}

TEST(FreezeWatchdogTest, GuestSpinGetsADumpWhileTheHeartbeatIsRewritten)
{
    Ending spin("spin", {"psx_freeze_heartbeat.json.99999.tmp"});
    // The probe exits with 0 only once a dump file stands. Without one it gives up after 1000
    // polls of 20 ms, about 20 seconds, and exits with 2.
    ASSERT_EQ(spin.run.exit_code, 0) << spin.run.out << spin.run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(spin.run.out, m, std::regex(R"(dump=(\S+)\nheartbeats=(\d+))"))) << spin.run.out;
    EXPECT_GE(std::stoi(m[2]), 10) << "the heartbeat is replaced every 100 ms";
    const json d = spin.read(m[1]);
    EXPECT_EQ(d["backend"], "psx-runtime");
    // Kind 5 marks a spin; a fatal halt writes 4 into the same field.
    EXPECT_EQ(d["wedge_kind"], 5);
    EXPECT_EQ(d["wedge_kind_name"], "spin_freeze");
    for (const char* key : {"wall_clock_epoch", "frame_count", "psx_cycle_count", "current_func", "last_store_pc",
                            "i_stat", "i_mask", "present_slow_count", "caps", "heartbeat_ring", "wtrace_all",
                            "frame_history", "dirty_block", "cpu", "scratchpad", "ram_peeks"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_EQ(d["caps"]["frames"], 3600);
    EXPECT_EQ(d["i_mask"], "0x00000000") << "the guest masked VBlank before spinning";
    EXPECT_GE(d["heartbeat_ring"].size(), 20u);
    EXPECT_EQ(d["main_stack"], json::array());
    ASSERT_EQ(d["main_stack_samples"].size(), 8u) << "eight samples of the spinning thread";
    const json& first = d["main_stack_samples"][0];
    ASSERT_TRUE(first.is_array());
    EXPECT_FALSE(first.empty()) << "the sampler reached the emulation thread";
    // Two hex digits for each of the scratchpad's 1024 bytes.
    EXPECT_EQ(d["scratchpad"].get<std::string>().size(), 2048u);

    const json hb = spin.read("psx_freeze_heartbeat.json");
    EXPECT_EQ(hb["automatic_freeze_dump_limit"], 2);
    EXPECT_TRUE(hb["fatal"].is_null());
    EXPECT_FALSE(fs::exists(spin.file("psx_freeze_heartbeat.json.99999.tmp"))) << "a killed run's temporary is removed";
    EXPECT_GE(hb["ring"].size(), 20u);
    const auto& ring = hb["ring"];
    // The frames come from a host thread that counts one about every 5 ms, not from the guest's
    // VBlank, so the counter rises however slowly the guest is emulated.
    EXPECT_GT(ring.back()["frame"].get<uint64_t>(), ring.front()["frame"].get<uint64_t>())
        << "frames run on while the guest stands still";
    spin.expect_no_scratch_rom();
}

TEST(FreezeWatchdogTest, APausedGameIsNeverClassified)
{
    Ending spin("paused-spin");
    // Here 0 says nothing about dumps: given a time, the probe watches for 3 seconds and exits
    // with 0 whatever it found, so the counts it prints carry the check.
    ASSERT_EQ(spin.run.exit_code, 0) << spin.run.out << spin.run.err;
    EXPECT_NE(spin.run.out.find("dumps=0\n"), std::string::npos) << spin.run.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(spin.run.out, m, std::regex(R"(heartbeats=(\d+))")));
    // Three seconds at one heartbeat per 100 ms give about 30 texts; asking for ten leaves room
    // for a slow machine.
    EXPECT_GE(std::stoi(m[1]), 10) << "the heartbeat goes on while paused";
    const json hb = spin.read("psx_freeze_heartbeat.json");
    EXPECT_TRUE(hb["ring"].empty()) << "each paused sample restarts the count";
    spin.expect_no_scratch_rom();
}

} // namespace
