// Native overlay dispatch on the fixture modules: lazy loading of a module
// on the first entry of a covered PC, native runs and the native ring, the
// miss cache, the switch and block list, self-modification blacklisting
// (also beneath nesting deeper than the active stack holds), the shadow
// diff against the interpreter, and the inspection dumps.

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay_support.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "core/crc32.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/overlay_hooks.h"
#include "interp/interp_dispatch.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_inspect.h"
#include "overlay/overlay_install.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_native_internal.h"
#include "platform/psx_modules.h"

namespace fs = std::filesystem;

namespace {

// The value reset_cpu puts into r31. A program counter equal to it after a dispatch shows that the
// function ran through to its return.
constexpr uint32_t kReturn = 0x80000F00u;
// The first group names region 0x00100000, which holds the fixture functions. Tests that need a
// second module or another region pass their own name.
constexpr const char* kModule = "00100000_11111111.so";
constexpr uint32_t kFnD = 0x80100060u; // reads I_STAT

// The machine's dispatcher as far as these tests need it: overlay modules,
// else the interpreter.
void fake_dispatch_call(CPUState* cpu, uint32_t pc, uint32_t stop)
{
    // The loader returns 0 when it ran nothing, and only then may the interpreter take over;
    // otherwise the function would run twice.
    if (!overlay_loader_dispatch(cpu, pc)) interp_dispatch(cpu, pc, stop);
}
void fake_dispatch(CPUState* cpu, uint32_t pc) { fake_dispatch_call(cpu, pc, 0); }
// Only the two dispatch slots are filled. The table has static lifetime because psx_bios_active
// keeps a pointer to it for as long as a test runs.
const PsxBiosBackend kBackend = {nullptr, fake_dispatch, fake_dispatch_call, nullptr, 0, nullptr, 0};

// Each dump also checks that the returned length equals the length of the text, so a dump that
// miscounts fails in whichever test uses it.
std::string dump(int32_t (*fn)(char*, int32_t), int32_t size = 65536)
{
    std::vector<char> buffer((size_t)size);
    const int32_t n = fn(buffer.data(), size);
    EXPECT_EQ((size_t)n, strlen(buffer.data()));
    return buffer.data();
}

std::string lazy_at(uint32_t address)
{
    char buffer[4096];
    overlay_loader_dump_lazy_at(address, buffer, sizeof buffer);
    return buffer;
}

// Tests first put modules into the cache folder and then call cache_.init(), which scans it.
// Loader state, the active backend and the CPS mode are shared by the whole process, so SetUp
// saves or resets them and TearDown puts them back for the next test.
class OverlayNative : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", "0");
        overlay_test_reset();
        overlay_install();
        saved_backend_ = psx_bios_active;
        // Code that calls back into the machine's dispatcher now reaches the functions above. The
        // old pointer is saved first because TearDown needs it.
        psx_bios_active = &kBackend;
        saved_cps_ = g_psx_cps_mode;
        // Functions can be entered only at their start in this mode. The test of interior PCs
        // turns the mode on for itself.
        g_psx_cps_mode = 0;
        gcc_ = cache_.build_dir("gcc");
        reset_cpu();
    }
    void TearDown() override
    {
        // Loader state goes first, while the test backend is still in place; the saved backend and
        // mode return last.
        overlay_test_reset();
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", nullptr);
        psx_overlay_hooks_reset();
        psx_bios_active = saved_backend_;
        g_psx_cps_mode = saved_cps_;
    }
    // Zeroing comes first and the register values last, so the reset in between cannot undo them.
    // A call needs a stack pointer in r29 and a return address in r31; tests that compare results
    // call this before each run to start from equal registers.
    void reset_cpu()
    {
        cpu_ = CPUState{};
        psx_cpu_state_reset(&cpu_);
        // A zero here would name register 0, so both load fields get the explicit marker for no
        // load in flight.
        cpu_.last_load_reg = PSX_CPU_NO_LOAD_REG;
        cpu_.pending_load_reg = PSX_CPU_NO_LOAD_REG;
        cpu_.gpr[29] = 0x801FFF00u;
        cpu_.gpr[31] = kReturn;
    }
    // Returns the path of the copied module, which tests compare with the loaded path. It has to
    // run before cache_.init(), or the scan does not see the file.
    std::string put(const char* module, const char* tier = "gcc", const char* name = kModule)
    {
        // the native module's manifest lists fn_d as well
        const char* ranges = std::string(module) == "native" ? "native" : "good";
        // Making one side a std::string compares the text of the tier names; two char pointers
        // would be compared by address.
        return cache_.put(module, ranges, tier == std::string("gcc") ? gcc_ : cache_.build_dir(tier), name);
    }
    // The candidate registered for an entry (same segment as the fixtures).
    const overlay_candidate* candidate(uint32_t entry) const
    {
        // The index is keyed by physical address, so 0x80100000 is looked up as 0x00100000.
        // Candidates exist only once their module is loaded, so tests dispatch first.
        return overlay_candidate_at(overlay_exact_first(entry & 0x1FFFFFFFu));
    }
    OverlayCache cache_;
    std::string gcc_;
    CPUState cpu_{};
    const PsxBiosBackend* saved_backend_ = nullptr;
    uint32_t saved_cps_ = 0;
};

TEST_F(OverlayNative, CoveredPcLoadsItsModuleOnFirstEntryAndShowsInTheRing)
{
    put("good");
    cache_.init();
    ASSERT_EQ(overlay_loaded_count(), 0) << "modules are loaded when first needed";

    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_EQ(cpu_.gpr[2], 2u);
    EXPECT_EQ(cpu_.pc, kReturn);
    EXPECT_EQ(overlay_loaded_count(), 1);
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnB), 1);
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_EQ(overlay_loaded_count(), 1) << "the loaded module serves every function it holds";

    int32_t active = 0, found = 0, copied = 0;
    uint32_t regions[4] = {};
    // Both buffers are too small on purpose. Four bytes leave room for three characters and the
    // terminator, hence "TES".
    char dir[16], game[4];
    overlay_loader_get_status(&active, nullptr, nullptr, dir, sizeof dir, game, sizeof game, regions, 4, &copied,
                              nullptr, &found);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(copied, 1);
    EXPECT_EQ(regions[0], 0x00100000u);
    EXPECT_EQ(strlen(dir), sizeof dir - 1) << "texts are cut to their buffers";
    EXPECT_STREQ(game, "TES");

    uint64_t native = 0, interpreted = 0;
    overlay_loader_get_counters(nullptr, nullptr, nullptr, &native, &interpreted, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    // One count for each of the three dispatches above, including the one that had to load the
    // module first.
    EXPECT_EQ(native, 3u);
    EXPECT_EQ(interpreted, 0u);

    char expected[1024];
    const uint32_t crc_a = candidate(kFnA)->crc, crc_b = candidate(kFnB)->crc;
    // The ring lists the newest call first, so the expected text runs from seq 3 down to seq 1.
    // The CRCs are taken from the candidates because they depend on the fixture's code, and the
    // frame number is read once since no frame passes during the test.
    const char* entry = "{\"addr\":\"0x%08X\",\"crc\":\"0x%08X\",\"frame\":%u,\"seq\":%d,\"returned\":1}";
    std::string e3(256, '\0'), e2(256, '\0'), e1(256, '\0');
    const uint32_t frame = (uint32_t)s_frame_count;
    e3.resize((size_t)snprintf(e3.data(), e3.size(), entry, kFnA, crc_a, frame, 3));
    e2.resize((size_t)snprintf(e2.data(), e2.size(), entry, kFnB, crc_b, frame, 2));
    e1.resize((size_t)snprintf(e1.data(), e1.size(), entry, kFnA, crc_a, frame, 1));
    snprintf(expected, sizeof expected,
             "{\"native_exec\":1,\"calls_total\":3,\"would_run\":0,\"in_progress\":\"0x00000000\",\"recent\":[%s,%s,%s]}",
             e3.c_str(), e2.c_str(), e1.c_str());
    EXPECT_EQ(dump(overlay_loader_dump_native_ring), expected);
}

TEST_F(OverlayNative, SwitchOffAndBlockListLeaveValidCandidatesToTheInterpreter)
{
    put("good");
    cache_.init();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);

    overlay_loader_set_native_exec(0);
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 0);
    EXPECT_EQ(overlay_loader_call_native(&cpu_, kFnA), 0);
    overlay_loader_set_native_exec(1);

    // a KSEG0 address blocks the physical entry
    EXPECT_EQ(overlay_loader_native_block_add(kFnA), 1u);
    // The result is the length of the list. Both forms of the address reduce to 0x00100000, so the
    // second call adds nothing and the length stays 1.
    EXPECT_EQ(overlay_loader_native_block_add(kFnA & 0x1FFFFFFFu), 1u) << "already listed";
    uint32_t listed = 0;
    EXPECT_EQ(overlay_loader_native_block_list(&listed, 1), 1u);
    EXPECT_EQ(listed, 0x00100000u);
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 0);
    EXPECT_EQ(overlay_loader_native_block_hits(), 1u);
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnB), 1) << "only the listed entry is blocked";

    const std::string ring = dump(overlay_loader_dump_native_ring);
    // The two native calls are fn_a before the switch went off and fn_b at the end. would_run
    // counts valid candidates that were held back, and it stands at two although three calls were
    // refused above.
    EXPECT_NE(ring.find("\"calls_total\":2,\"would_run\":2,"), std::string::npos) << ring;

    // 63 new entries join the one already listed and fill the list at 64, so the next new address
    // gets the error value instead of a length.
    for (uint32_t a = 1; a < 64; ++a) overlay_loader_native_block_add(0x80200000u + a * 4);
    EXPECT_EQ(overlay_loader_native_block_add(0x80300000u), 0xFFFFFFFFu) << "a full list";
    overlay_loader_native_block_clear();
    // Clearing empties the list and also sets the hit counter back to zero.
    EXPECT_EQ(overlay_loader_native_block_list(nullptr, 0), 0u);
    EXPECT_EQ(overlay_loader_native_block_hits(), 0u);
}

TEST_F(OverlayNative, BlockListSeededFromTheEnvironment)
{
    // Commas, spaces and tabs all separate entries. Of the four values, 0x100000 is the physical
    // form of the first and 0 is passed over, which leaves two.
    overlay_test_switch("PSX_NATIVE_BLOCK", "0x80100000, 0x100000\t0 0x80100020");
    cache_.init();
    // The variable is read during init, so it can be cleared here without changing the list, and
    // later tests do not inherit it.
    overlay_test_switch("PSX_NATIVE_BLOCK", nullptr);
    EXPECT_STREQ(overlay_loader_last_msg(),
                 "PSX_NATIVE_BLOCK seeded 2 native-block entries from '0x80100000, 0x100000\t0 0x80100020'");
    uint32_t listed[4] = {};
    ASSERT_EQ(overlay_loader_native_block_list(listed, 4), 2u);
    EXPECT_EQ(listed[0], 0x00100000u);
    EXPECT_EQ(listed[1], 0x00100020u);
}

TEST_F(OverlayNative, MissCacheAnswersUntilAWatchedPageChanges)
{
    put("good");
    cache_.init();
    // fn_c lies above the overlay floor and no module covers it
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnC), 0);
    EXPECT_EQ(overlay_lazy_checked_regions(nullptr, 0), 1) << "a load was tried";
    // Emptying the record of tried regions makes the next call tell: if the region shows up again
    // a load was tried, if not the miss cache answered.
    overlay_lazy_checked_clear();
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnC), 0);
    EXPECT_EQ(overlay_lazy_checked_regions(nullptr, 0), 0) << "answered by the miss cache";
    overlay_loader_note_code_write();
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnC), 0);
    EXPECT_EQ(overlay_lazy_checked_regions(nullptr, 0), 1) << "a watched-page write voids the miss";

    // a PC outside the three served segments is never looked at
    overlay_lazy_checked_clear();
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, 0xC0100000u), 0);
    EXPECT_EQ(overlay_lazy_checked_regions(nullptr, 0), 0);
}

// The base is found by walking down from the PC's 4 KiB page while pages are dirty. For 0x00105010
// pages 0x105 and 0x104 are dirty and 0x103 is clean, giving 0x00104000. Two cases stop at a bound
// instead: at page 0x98 from above the overlay floor, and at page 0x10 from below it.
TEST_F(OverlayNative, RegionBaseFollowsDirtyPagesDownToItsBound)
{
    std::vector<uint32_t> saved(dirty_ram_get_bitmap_word_count());
    // The dirty bitmap is shared by the process. It is copied here and written back at the end,
    // since later tests depend on it.
    for (uint32_t i = 0; i < saved.size(); ++i) saved[i] = dirty_ram_get_bitmap_word(i);
    struct Case {
        uint32_t pc;
        uint32_t first_dirty, last_dirty; // pages
        uint32_t base;
    } cases[] = {
        {0x00105010u, 0x104, 0x105, 0x00104000u},  // the page below those is clean
        {0x000A0010u, 0x80, 0xA0, 0x00098000u},    // stops at the overlay floor
        {0x00001010u, 0x0, 0x1, 0x00000000u},      // kernel area
        {0x00050010u, 0x8, 0x50, 0x00010000u},     // below the floor: never under page 16
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words(saved.size(), 0);
        // One bit stands for each page and 32 for each word: page 0x104 is 260, so it is bit 4 of
        // word 8.
        for (uint32_t p = c.first_dirty; p <= c.last_dirty; ++p) words[p >> 5] |= 1u << (p & 31);
        dirty_ram_set_bitmap_words(words.data(), (uint32_t)words.size());
        char expected[64];
        snprintf(expected, sizeof expected, "{\"recovered_region\":\"0x%08X\",\"entries\":[]}", c.base);
        EXPECT_EQ(lazy_at(c.pc | 0x80000000u), expected) << std::hex << c.pc;
    }
    dirty_ram_set_bitmap_words(saved.data(), (uint32_t)saved.size());
}

// Tier is compared before age. Only between modules of the same tier does the file's modification
// time decide.
TEST_F(OverlayNative, LazyLoadingPrefersGccThenTheNewerFile)
{
    put("good", "tcc");
    const std::string gcc = put("good", "gcc");
    cache_.init();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    ASSERT_EQ(overlay_loaded_count(), 1);
    EXPECT_STREQ(overlay_loaded_path(0), gcc.c_str());

    overlay_loader_test_reset();
    overlay_guest_load();
    const std::string older = put("good", "gcc", "00100000_11111111.so");
    const std::string newer = put("good", "gcc", "00100000_22222222.so");
    // Files written one after the other may get equal times, so the older one is set back by an
    // hour to make the order certain.
    fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
    cache_.init();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_STREQ(overlay_loaded_path(0), newer.c_str());
}

// One dispatch has to be enough: the gcc module is tried first because of its tier, fails, and the
// tcc module serves the same call. The failed file keeps its cache entry and is marked there.
TEST_F(OverlayNative, FailedLoadIsMarkedAndTheNextModuleTriedAtOnce)
{
    // answers the ABI (so the scan keeps it) but has no overlay_init
    const std::string bad = put("no_init", "gcc");
    const std::string tcc = put("good", "tcc");
    cache_.init();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    ASSERT_EQ(overlay_loaded_count(), 1);
    EXPECT_STREQ(overlay_loaded_path(0), tcc.c_str());
    const int32_t entry = overlay_cache_find(bad.c_str());
    ASSERT_GE(entry, 0);
    EXPECT_EQ(g_overlay_cache[entry].load_failed, 1);
}

TEST_F(OverlayNative, InteriorPcLoadsOnlyAModuleOfItsOwnRegion)
{
    // the module claims region 0x00104000; fn_a's interior lies in 0x00100000
    put("good", "gcc", "00104000_11111111.so");
    cache_.init();
    // Without this mode an interior PC is refused before any module is considered, and the region
    // rule would not be tested.
    g_psx_cps_mode = 1;
    // An interior PC matches no listed entry, so only its region can point to a module. The PC
    // lies in 0x00100000 and the file claims 0x00104000, so nothing is loaded.
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA + 4), 0);
    EXPECT_EQ(overlay_loaded_count(), 0);
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1) << "its entry loads from any region";
    EXPECT_EQ(overlay_loaded_count(), 1);

    // once loaded, the interior PC resumes the function natively
    reset_cpu();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA + 4), 1);
    EXPECT_EQ(cpu_.pc, kReturn);
    // The ring records the PC at which the function was entered, 0x80100004, and not the start of
    // the function.
    EXPECT_NE(dump(overlay_loader_dump_native_ring).find("\"recent\":[{\"addr\":\"0x80100004\""), std::string::npos);
    g_psx_cps_mode = 0;
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA + 4), 0) << "interior entries need resumable code";
}

// Register r5 tells the fixture's fn_a what to do: 1 stores into its own code, 2 into fn_b's, 3
// calls fn_b before storing into itself, 4 reports a bad entry, and 0 does none of these.
TEST_F(OverlayNative, StoreIntoTheRunningFunctionBlacklistsIt)
{
    put("native");
    cache_.init();
    // into fn_b's code while fn_a runs: page generations only
    cpu_.gpr[5] = 2;
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_EQ(candidate(kFnB)->state, OVERLAY_CAND_VALID) << "fn_b revalidates by its CRC when next used";
    EXPECT_NE(candidate(kFnA)->state, OVERLAY_CAND_BLACKLISTED);

    cpu_.gpr[5] = 1;
    // The call still counts as handled because the function had already run. Blacklisting takes
    // effect from the next dispatch.
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_EQ(candidate(kFnA)->state, OVERLAY_CAND_BLACKLISTED);
    // The entry is shown as a KSEG0 address and the write as a physical one: 0x0010000C is twelve
    // bytes into fn_a.
    EXPECT_STREQ(overlay_loader_last_msg(), "blacklist self-mod entry 0x80100000 (write 0x0010000C)");
    uint32_t blacklisted = 0, address = 0, size = 0;
    overlay_loader_get_reload_debug(nullptr, &blacklisted, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    overlay_loader_get_counters(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &address, &size,
                                nullptr, nullptr);
    EXPECT_EQ(blacklisted, 1u);
    EXPECT_EQ(address, 0x0010000Cu);
    EXPECT_EQ(size, 4u);

    cpu_.gpr[5] = 0;
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 0) << "interpreted from now on";
}

TEST_F(OverlayNative, NestingBeyondTheStackKeepsOuterFrames)
{
    put("native");
    cache_.init();
    // fn_a calls fn_b, which recurses 70 times, then stores into fn_a
    cpu_.gpr[4] = 70;
    cpu_.gpr[5] = 3;
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_EQ(candidate(kFnA)->state, OVERLAY_CAND_BLACKLISTED) << "fn_a was still on the active stack";
    EXPECT_NE(candidate(kFnB)->state, OVERLAY_CAND_BLACKLISTED);
    // Start values other than zero make sure that the zeros below were really written.
    int32_t depth = -1;
    uint32_t inprogress = 1;
    overlay_loader_native_nesting(&depth, &inprogress);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(inprogress, 0u);

    // 65 is the first depth that does not fit. The depth becomes 0, but the address passed with it
    // is still stored.
    overlay_loader_set_native_nesting(65, 0x80100000u);
    overlay_loader_native_nesting(&depth, &inprogress);
    EXPECT_EQ(depth, 0) << "a depth above 64 is refused";
    EXPECT_EQ(inprogress, 0x80100000u);
}

// In diff mode the native code and the interpreter both run from the same state and their results
// are compared. The module leaves 3 in v0 where the interpreter gets 2. The interpreter's state is
// kept, so a wrong translation does not reach the game.
TEST_F(OverlayNative, ShadowDiffNamesTheFirstDifferingRegister)
{
    put("wrong");
    cache_.init();
    overlay_loader_set_diff_mode(1);
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    EXPECT_EQ(cpu_.gpr[2], 2u) << "the interpreter's result stands";
    EXPECT_EQ(cpu_.pc, kReturn);

    uint64_t calls = 0, divergences = 0;
    uint32_t first = 0;
    overlay_loader_get_shadow_summary(&calls, &divergences, &first);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(divergences, 1u);
    EXPECT_EQ(first, kFnA);
    // Of the general registers only the differing one is listed, while hi and lo appear although
    // they agree.
    EXPECT_EQ(dump(overlay_loader_dump_shadow_detail),
              "{\"captured\":1,\"addr\":\"0x80100000\",\"regs\":[{\"r\":2,\"name\":\"v0\",\"native\":\"0x00000003\","
              "\"interp\":\"0x00000002\"}],\"hi\":{\"native\":\"0x00000000\",\"interp\":\"0x00000000\"},"
              "\"lo\":{\"native\":\"0x00000000\",\"interp\":\"0x00000000\"}}");
    const std::string shadow = dump(overlay_loader_dump_shadow);
    EXPECT_NE(shadow.find("\"divergences\":1,"), std::string::npos) << shadow;
    EXPECT_NE(shadow.find("{\"seq\":1,\"addr\":\"0x80100000\",\"kind\":2,\"index\":2,\"reg\":2,"
                          "\"reg_native\":\"0x00000003\",\"reg_interp\":\"0x00000002\""),
              std::string::npos)
        << shadow;

    // never run natively again
    overlay_loader_set_diff_mode(0);
    reset_cpu();
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 0);
    // A divergence sets this flag too, so despite its name it does not prove that a device was
    // accessed. It holds the candidate back even with diff mode off.
    EXPECT_EQ(candidate(kFnA)->device_touch, 1);
}

TEST_F(OverlayNative, AgreeingCandidateRunsNativelyAfterItsProbation)
{
    // the module charges what the interpreter takes for fn_a (its code in
    // the instruction cache, as it stays while the shadow runs repeat)
    ASSERT_EQ(interp_dispatch(&cpu_, kFnA, kReturn), 1);
    reset_cpu();
    const uint64_t before = psx_get_cycle_count();
    ASSERT_EQ(interp_dispatch(&cpu_, kFnA, kReturn), 1);
    const uint32_t cycles = (uint32_t)(psx_get_cycle_count() - before);
    const std::string path = put("native");
    cache_.init();
    reset_cpu();
    // Loading through fn_b leaves fn_a's agreement count at zero, and diff mode is still off, so
    // this call is not a shadow run.
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnB), 1) << "loads the module";
    // The test relies on a second open of the same path reaching the module the loader already
    // holds; a separate copy would take the charge without effect. Closing gives up this handle
    // only.
    void* module = psx_module_open(path.c_str(), nullptr, 0);
    ASSERT_NE(module, nullptr);
    reinterpret_cast<void (*)(uint32_t)>(psx_module_symbol(module, "ovl_fixture_set_charge"))(cycles);
    psx_module_close(module);
    overlay_loader_set_diff_mode(1);
    // 32 agreeing runs complete the probation. Registers are reset each time so that every run
    // starts from the same state and returns to the same address.
    for (int i = 0; i < 32; ++i) {
        reset_cpu();
        ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1) << i << dump(overlay_loader_dump_shadow);
        EXPECT_EQ(cpu_.gpr[2], 2u);
    }
    uint64_t calls = 0, divergences = 0;
    overlay_loader_get_shadow_summary(&calls, &divergences, nullptr);
    EXPECT_EQ(calls, 32u);
    EXPECT_EQ(divergences, 0u) << dump(overlay_loader_dump_shadow);
    EXPECT_EQ(candidate(kFnA)->agreement, 32u);
    // Taken after the shadow runs, so the difference below counts the one call that follows.
    const uint64_t ran = g_overlay_disp.native_calls;

    reset_cpu();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);
    overlay_loader_get_shadow_summary(&calls, nullptr, nullptr);
    EXPECT_EQ(calls, 32u) << "the 33rd call runs natively";
    EXPECT_EQ(g_overlay_disp.native_calls, ran + 1);
}

// The candidate was chosen and counted as native before its code reported the bad entry. The count
// is taken back, the call goes to the interpreter, and the dispatcher returns 0 so that its caller
// does the interpreting.
TEST_F(OverlayNative, BadEntryReportInterpretsOnceAndUndoesTheCount)
{
    put("native");
    cache_.init();
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnB), 1);
    const uint64_t native = g_overlay_disp.native_calls, interpreted = g_overlay_disp.interpreted;
    cpu_.gpr[5] = 4;
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 0);
    EXPECT_EQ(g_overlay_disp.native_calls, native);
    EXPECT_EQ(g_overlay_disp.interpreted, interpreted + 1);
    // The report has to be cleared once handled, or the next native call would be taken for a bad
    // entry as well.
    EXPECT_EQ(g_native_bad_entry, 0);
    cpu_.gpr[5] = 0;
    EXPECT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1) << "the candidate keeps its registration";
}

// A device read can have side effects or change between two runs, so a comparison would prove
// nothing. The run counts as a shadow call and as skipped, but neither as an agreement nor as a
// divergence.
TEST_F(OverlayNative, ShadowRunThatTouchesDevicesIsNotCompared)
{
    put("native");
    cache_.init();
    overlay_loader_set_diff_mode(1);
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnD), 1);
    EXPECT_EQ(cpu_.pc, kReturn);
    uint64_t calls = 0, divergences = 0;
    overlay_loader_get_shadow_summary(&calls, &divergences, nullptr);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(divergences, 0u) << "the translation leaves v0 alone, but nothing was compared";
    EXPECT_EQ(overlay_shadow_skipped(), 1u);
    EXPECT_EQ(candidate(kFnD)->agreement, 0u) << "still under probation";
    EXPECT_EQ(candidate(kFnD)->device_touch, 0);
    EXPECT_EQ(overlay_loader_shadow_running(), 0);
    EXPECT_EQ(overlay_loader_get_native_exec(), 1) << "the native switch is back";
}

TEST_F(OverlayNative, FingerprintFileHoldsTheLastEntriesOldestFirst)
{
    overlay_test_switch("PSX_OVERLAY_FP_LOG", "1");
    // The switch is asked for while it is set and the answer is remembered, so logging continues
    // after the variable is cleared on the next line.
    ASSERT_EQ(overlay_fp_enabled(), 1);
    overlay_test_switch("PSX_OVERLAY_FP_LOG", nullptr);
    uint32_t in[34];
    overlay_regs_snap(in, &cpu_);
    // 69,999 entries here and one more below make 70,000, numbered from 0. The log holds 65,536,
    // so the oldest one left is 70,000 - 65,536 = 4464, which is where the file has to begin.
    for (uint32_t i = 0; i < 69999; ++i) {
        cpu_.gpr[2] = i;
        overlay_fp_log(kFnA, in, &cpu_, (int32_t)(i & 1));
    }
    // the 70,000th: its CRC covers r1..r31, hi and lo, not r0
    cpu_.gpr[0] = 0x12345678u;
    cpu_.hi = 7;
    uint32_t words[33];
    // r1 to r31 take 31 words and hi and lo the last two. The changed r0 is left out, so it must
    // not affect the CRC.
    memcpy(words, &cpu_.gpr[1], 31 * 4);
    words[31] = cpu_.hi;
    words[32] = cpu_.lo;
    EXPECT_EQ(overlay_fp_log(kFnA, in, &cpu_, 1), crc32_compute(words, sizeof words));
    psxtest::TempDir tmp("ovlfp");
    const std::string path = tmp.str("fp.json");
    ASSERT_EQ(overlay_loader_write_fp_file(path.c_str()), 65536);
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("[{\"seq\":4464,", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find(",\n{\"seq\":69999,"), std::string::npos);
    EXPECT_EQ(text.find("\"seq\":70000,"), std::string::npos);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "]}]\n");
    // The parent folder does not exist, so the file cannot be created. The result is -1, distinct
    // from a count of zero entries.
    EXPECT_EQ(overlay_loader_write_fp_file((tmp.str("missing") + "/fp.json").c_str()), -1);
}

TEST_F(OverlayNative, InspectionListsWhatIsLoaded)
{
    put("good");
    cache_.init();
    EXPECT_EQ(dump(overlay_loader_dump_candidates), "[]");
    // Before any load the listing draws on the manifest alone: two functions are known and
    // indexed, though no candidate exists yet.
    const std::string lazy = lazy_at(kFnA);
    EXPECT_NE(lazy.find("\"file\":\"00100000_11111111.so\",\"funcs\":2,\"indexed\":2,\"loaded\":0,"), std::string::npos)
        << lazy;
    ASSERT_EQ(overlay_loader_dispatch(&cpu_, kFnA), 1);

    // table order is the order the module's exports were walked in
    std::string expected = "[";
    // The expected text is built from the table itself because the order of the exports is not
    // fixed by the test. The guest code is unchanged, so the live CRC equals the stored one and
    // both generation numbers agree.
    for (int32_t i = 0; i < overlay_candidate_count(); ++i) {
        const overlay_candidate& c = *overlay_candidate_at(i);
        char one[256];
        snprintf(one, sizeof one,
                 "%s{\"addr\":\"0x%08X\",\"state\":0,\"nranges\":1,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":1,"
                 "\"val_gen\":%u,\"gen\":%u,\"dll\":0,\"diff_passes\":0}",
                 i ? "," : "", c.segment | c.physical, c.crc, c.crc, c.pagegen, c.pagegen);
        expected += one;
    }
    expected += "]";
    ASSERT_EQ(overlay_candidate_count(), 2);
    EXPECT_EQ(dump(overlay_loader_dump_candidates), expected);
    EXPECT_NE(lazy_at(kFnA).find("\"loaded\":1,"), std::string::npos);

    char at[512];
    overlay_loader_dump_candidates_at(kFnB, at, sizeof at);
    // The index printed is the position in the whole table, not in the filtered list, so it is
    // looked up by fn_b's physical address.
    char head[96];
    snprintf(head, sizeof head, "[{\"index\":%d,\"addr\":\"0x80100020\",\"seg\":\"0x80000000\",\"state\":0,",
             overlay_exact_first(kFnB & 0x1FFFFFFFu));
    EXPECT_EQ(std::string(at).rfind(head, 0), 0u) << at;
    EXPECT_NE(std::string(at).find("\"device_touch\":0}]"), std::string::npos) << at;

    EXPECT_EQ(overlay_loader_registered_count(), 2);
    EXPECT_EQ(overlay_loader_lazy_manifest_count(), 2);
    EXPECT_EQ(overlay_loader_range_link_count(), 2);

    // too small for one element: the brackets alone
    EXPECT_EQ(dump(overlay_loader_dump_candidates, 100), "[]");
}

} // namespace
