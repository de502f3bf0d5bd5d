// The whole overlay loop in one session: the set-up worker arms capture,
// loader and runner from the title and the toolchain the build stages
// beside the program; guest code arrives in RAM by DMA, is interpreted,
// captured by the periodic tick, compiled by the autocompile run (our
// generator in the overlay form driving the host C++ compiler), published
// into the loader, validated against live RAM and run natively with the
// same results as the interpreter gave.

#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/boot_phase.h"
#include "config/game_config.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "host/startup/overlay_setup.h"
#include "interp/interp_support.h"
#include "overlay/autocompile.h"
#include "overlay/code_provider.h"
#include "interp/interp_deps.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_inspect.h"
#include "overlay/overlay_install.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_services.h"
#include "psx_memory.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const psx_bios_dispatch_table kTable = {nullptr, 0, 0x500, 0x4BA0, 0x1FC1E4D4, 0x30000, 0x43D44, 0x1FC0A500};
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "ROUNDTRIP", 0};
void test_dispatch(CPUState* ctx, uint32_t pc) { psx_dispatch_run(&kTable, ctx, pc, 0); }
void test_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop) { psx_dispatch_run(&kTable, ctx, pc, stop); }
const PsxBiosBackend kBackend = {&kImage, test_dispatch, test_dispatch_call, nullptr, 0, nullptr, 0};


constexpr uint32_t kArray = 0x80120000u;

bool bit(const uint32_t* map, uint32_t address) { return map[(address & 0x1FFFFFFFu) >> 7] >> ((address >> 2) & 31) & 1; }

TEST(OverlayRoundTrip, CodeLoadedAtRunTimeEndsUpRunningNatively)
{
    psxtest::TempDir dir("roundtrip");
    PsxDiagHooks diag = *psx_diag_hooks_neutral();
    psx_game_started_set(1);
    psx_diag_hooks_set(&diag);
    overlay_install(); // the dispatch loop reaches the interpreter and the loader through its row
    ASSERT_EQ(psx_bios_register(&kBackend), 1);
    ASSERT_EQ(psx_bios_activate(&kBackend), 1);
    interp_test_reset();
    overlay_capture_test_reset();
    autocompile_test_reset();
    overlay_loader_test_reset();

    // the program's folder holds the toolchain the build staged beside it;
    // the title asks for overlays and names no command of its own
    const fs::path exe = dir.path() / "bin", project = dir.path() / "project";
    fs::create_directories(exe);
    fs::create_directories(project);
    fs::create_directory_symlink(PSX_OVERLAY_TOOLCHAIN, exe / "overlay_toolchain");
    const fs::path toml = project / "game.toml", cache = exe / "cache", captures = exe / "overlay_captures.json";
    std::ofstream(toml) << "[game]\nname = \"Round trip\"\nid = \"RT-0001\"\nexe = \"game.exe\"\n"
                           "load_address = \"80010000\"\nentry_pc = \"80010000\"\ntext_size = \"1000\"\n"
                           "stack_base = \"801FFFF0\"\n\n[deduzoiler]\nseeds = \"seeds.txt\"\n\n"
                           "[runtime]\noverlay_cache = true\n";
    const KelvaniteV4::GameConfig title = KelvaniteV4::load_game_config(toml);
    ASSERT_TRUE(title.runtime.overlay_cache);
    OverlaySetupInputs in;
    in.exe_dir = exe;
    in.project_root = project;
    in.game_id = title.id;
    in.config_hash = KelvaniteV4::overlay_codegen_config_hash(title);
    in.game_toml = toml;
    testing::internal::CaptureStdout();
    overlay_setup_run(in);
    const std::string setup = testing::internal::GetCapturedStdout();
    ASSERT_NE(setup.find("kelvanite: gcc tier using bundled toolchain"), std::string::npos) << setup;
    ASSERT_NE(setup.find("kelvanite: overlay autocompile enabled (gcc)"), std::string::npos) << setup;
    ASSERT_EQ(autocompile_degraded_reason(), nullptr) << autocompile_degraded_reason();

    // the code arrives by DMA and is interpreted
    const Snippet s = snippet_load("overlay_e2e");
    overlay_capture_on_dma(s.base & 0x1FFFFFFFu, (uint32_t)s.bytes.size(), s.bytes.data());
    for (uint32_t i = 0; i < 10; ++i) ram_set_word(kArray + 4 * i, i + 1);
    CPUState cpu;
    cpu_reset(cpu);
    cpu.gpr[4] = kArray;
    cpu.gpr[5] = 10;
    ASSERT_EQ(interp_dispatch(&cpu, s.at("e2e_entry"), 0), 1);
    ASSERT_EQ(cpu.pc, kReturnPc);
    ASSERT_EQ(cpu.gpr[2], 110u);
    EXPECT_TRUE(bit(g_dirty_ram_exec_pc_bitmap, s.at("e2e_sum")));
    EXPECT_TRUE(bit(g_dirty_ram_dispatch_pc_bitmap, s.at("e2e_entry")));

    // frames: the tick captures, the provider's poll runs the compile
    g_interp.dirty_window_dispatches += 1000;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t frame = 1; overlay_candidate_count() < 2 || autocompile_busy(); ++frame) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << [] {
            static char json[8192];
            autocompile_status_json(json, sizeof json);
            return json;
        }();
        s_frame_count = frame;
        overlay_autocapture_tick();
        code_provider_active()->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    autocompile_stats st{};
    autocompile_get_stats(&st);
    EXPECT_EQ(st.runs, 1u);
    EXPECT_EQ(st.shard_ok, 1u);
    EXPECT_EQ(st.consecutive_fails, 0u);
    EXPECT_EQ(st.last_exit, 0);
    EXPECT_EQ(st.failed_loads, 0u);
    EXPECT_TRUE(fs::is_directory(cache / "RT-0001" / "gcc" / "linux-x64")); // the module went to the cache

    // the capture the run read
    std::ifstream capture_file(captures);
    const nlohmann::json regions = nlohmann::json::parse(capture_file);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]["load_addr"], "0x80100000");
    EXPECT_EQ(regions[0]["seeds"][0], "0x80100000");

    // both functions are candidates that match live RAM
    for (const char* fn : {"e2e_entry", "e2e_sum"}) {
        const int32_t c = overlay_exact_first(s.at(fn) & 0x1FFFFFFFu);
        ASSERT_GE(c, 0) << fn;
        EXPECT_EQ(overlay_candidate_validate(c, 1), 1) << fn;
    }

    // natively: e2e_entry leaves its call to the dispatcher, e2e_sum runs,
    // and the entry resumes at its return point, as the dispatcher drives it
    const overlay_candidate* entry = overlay_candidate_at(overlay_exact_first(s.at("e2e_entry") & 0x1FFFFFFFu));
    const overlay_candidate* sum = overlay_candidate_at(overlay_exact_first(s.at("e2e_sum") & 0x1FFFFFFFu));
    CPUState n;
    cpu_reset(n);
    n.gpr[4] = kArray;
    n.gpr[5] = 10;
    n.pc = 0;
    entry->fn(&n);
    ASSERT_EQ(n.pc, s.at("e2e_sum"));
    EXPECT_EQ(n.gpr[31], s.at("e2e_after_call"));
    n.pc = 0;
    sum->fn(&n);
    ASSERT_EQ(n.pc, s.at("e2e_after_call"));
    EXPECT_EQ(n.gpr[2], 55u);
    entry->fn(&n);
    EXPECT_EQ(n.pc, kReturnPc);
    EXPECT_EQ(n.gpr[2], 110u);
    EXPECT_EQ(n.gpr[29], cpu.gpr[29]);

    // and through the dispatcher, which now runs the validated candidates
    // instead of interpreting
    uint64_t native_before = 0, native_after = 0;
    overlay_loader_get_counters(nullptr, nullptr, nullptr, &native_before, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
    CPUState d;
    cpu_reset(d);
    d.gpr[4] = kArray;
    d.gpr[5] = 10;
    psx_dispatch_call(&d, s.at("e2e_entry"), kReturnPc);
    EXPECT_EQ(d.gpr[2], 110u);
    EXPECT_EQ(d.gpr[29], cpu.gpr[29]);
    overlay_loader_get_counters(nullptr, nullptr, nullptr, &native_after, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
    EXPECT_GE(native_after, native_before + 1);

    // once RAM no longer holds that code, the candidate no longer matches
    ram_set_word(s.at("e2e_sum") + 12, 0);
    overlay_watch_invalidate_after_ram_restore();
    EXPECT_EQ(overlay_candidate_validate(overlay_exact_first(s.at("e2e_sum") & 0x1FFFFFFFu), 1), 0);

    overlay_capture_test_reset();
    autocompile_test_reset();
    overlay_loader_test_reset();
    psx_diag_hooks_reset();
}

} // namespace
