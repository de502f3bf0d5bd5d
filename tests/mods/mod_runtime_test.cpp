// The mod runtime's initialisation on a fixture mods tree, the commit of a
// test-made raw image, plan installation with its refusals, and the boot
// entry where a plan's main-RAM writes land all together or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/diag_neighbours.h"
#include "diagnostics/launch_timing.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_image_digest.h"
#include "mods/mod_runtime.h"
#include "mods/psx_sha256_file.h"
#include "mod_tree.h"
#include "psx_memory.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// Fingerprint of the fixture's plan. The refusal test gives its plans another one, so the two can
// be told apart.
const std::string kFp(64, 'e');
// A KSEG0 address. Without the segment bits it is 0x00010000, the form in which the runtime
// reports its boot entry.
const uint32_t kEntry = 0x80010000u;

// What the next resolve will return. The fixture's constructor resets it, so a test must build the
// fixture first and set the plan afterwards.
ModRuntimePlan g_plan;
int g_resolves = 0;

// Returns true even when g_plan is marked invalid, so a refusal comes from the runtime's own
// handling of the plan, not from a failed resolve call.
bool test_resolve(const ModPackageManager&, const std::string&, const std::string&, const std::string& disc_sha,
                  ModRuntimePlan* plan)
{
    ++g_resolves;
    *plan = g_plan;
    EXPECT_EQ(disc_sha.size(), 64u) << "the commit resolves with the measured disc";
    return true;
}

// Succeeds without ever calling the progress callback. A cancellation seen by a test therefore
// comes from the runtime's own progress calls.
bool test_prepare(ModPackageManager&, const std::string&, const fs::path&, const fs::path&, std::string*,
                  const std::function<bool(float, const std::string&)>&)
{
    return true;
}

// Has static lifetime because the runtime is handed its address, not the row itself.
const ModRuntimeResolverRow k_test_row = {test_resolve, test_prepare};

// position is a guest address here. An empty expected leaves the write without a guard, which one
// boot case uses.
ModDiscWrite main_write(uint32_t address, std::vector<uint8_t> expected, std::vector<uint8_t> replace)
{
    ModDiscWrite w;
    w.target = ModPatchTarget::main_exe;
    w.position = address;
    w.expected = std::move(expected);
    w.replace = std::move(replace);
    return w;
}

// A mods tree with one package and a raw image of 30 Mode 2 sectors.
struct RuntimeFixture {
    psxtest::TempDir dir{"mr-runtime"};
    fs::path root, image, exe;

    // Cannot use ASSERT, which returns from its function and does not compile in a constructor;
    // that is why initialisation sits in init().
    RuntimeFixture()
    {
        root = dir.path() / "mods";
        modtree::write_text(root / "installed" / "demo-fix" / "1.0.0" / "manifest.toml",
                            modtree::manifest("demo-fix", "1.0.0"));
        image = dir.path() / "demo.bin";
        std::vector<uint8_t> bytes(size_t(30) * 2352, 0);
        // Each 2352-byte sector gets its sync pattern (00, ten FF, 00), mode byte 2 at offset 15
        // and 2048 user bytes from offset 24, after the 8-byte subheader. User byte i is the low
        // byte of lba * 3 + i, so sector 4 begins with 12.
        for (uint32_t lba = 0; lba < 30; ++lba) {
            uint8_t* s = bytes.data() + size_t(lba) * 2352;
            std::memset(s + 1, 0xFF, 10);
            s[15] = 2;
            for (int i = 0; i < 2048; ++i)
                s[24 + i] = uint8_t(lba * 3 + i);
        }
        // The temporary stream closes at the end of the statement, so the image is complete on
        // disk before anything hashes it.
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
        exe = dir.path() / "DEMO.EXE";
        std::ofstream(exe, std::ios::binary) << "PS-X EXE";
        g_plan = ModRuntimePlan();
        g_plan.valid = true;
        g_plan.fingerprint = kFp;
        mod_runtime_set_resolver_row(&k_test_row);
        // Guest bytes 0x10 to 0x1F from the entry on. The guards in the tests are written against
        // these: kEntry + 4 holds 0x14, for example.
        for (uint32_t i = 0; i < 16; ++i)
            psx_host_write_byte(kEntry + i, uint8_t(0x10 + i));
    }
    // Runs before dir is destroyed, so the runtime is initialised with empty arguments while the
    // tree still exists. The test row is withdrawn after that.
    ~RuntimeFixture()
    {
        std::string ignored;
        mod_runtime_initialize({}, "", 0, {}, &ignored);
        mod_runtime_set_resolver_row(nullptr);
    }

    // Kept apart from the constructor also because one test needs the runtime before it is
    // initialised.
    void init()
    {
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(root, "DEMO-00001", kEntry, exe, &error)) << error;
    }
};

// Names the stages with a sequence number above total_before; with 10, it starts at entry 11. A
// failed stage gets a "!" suffix, so comparing with plain names also checks that each one
// succeeded.
std::vector<std::string> stages_since(uint64_t total_before)
{
    std::vector<HostLaunchTimingEntry> out(256);
    uint64_t total = 0;
    const size_t n = host_launch_timing_snapshot(out.data(), out.size(), &total, nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i)
        if (out[i].seq > total_before)
            names.push_back(std::string(host_launch_timing_stage_name(out[i].stage)) + (out[i].ok ? "" : "!"));
    return names;
}

uint64_t ring_total()
{
    uint64_t total = 0;
    // A null buffer of size 0 asks for the running total alone.
    host_launch_timing_snapshot(nullptr, 0, &total, nullptr);
    return total;
}

TEST(ModRuntime, CommitOfARawImageRunsEveryStageInTheTimingRing)
{
    RuntimeFixture f;
    f.init();
    EXPECT_EQ(mod_runtime_status().boot_entry, 0x00010000u);
    EXPECT_FALSE(mod_runtime_status().applied);
    EXPECT_EQ(mod_runtime_status().exe_sha256.size(), 64u);

    ModDiscOverlay o;
    o.target = ModPatchTarget::disc_user;
    // User-data offset 8202, which is byte 10 of sector 4.
    o.position = 2048 * 4 + 10;
    o.payload = {1, 2, 3};
    // The stock digest is measured from the image itself, so the overlay check in the commit
    // passes.
    ASSERT_TRUE(mod_disc_range_sha256(f.image, o.target, o.position, 3, &o.expected_sha256, nullptr));
    g_plan.overlays = {o};
    // Taken after init, so only the commit's own stages are compared.
    const uint64_t before = ring_total();
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(f.image, &error, true)) << error;

    uint8_t d[32];
    ASSERT_EQ(psx_sha256_file(f.image, d), PSX_FILE_HASH_OK);
    EXPECT_EQ(mod_runtime_status().disc_sha256, mod_hex_digest(d));
    EXPECT_TRUE(mod_runtime_status().committed);
    EXPECT_EQ(mod_runtime_fingerprint(), kFp);
    EXPECT_TRUE(fs::exists(f.root / "state.toml")) << "an offline commit saves the selection";
    // The order matters as well as the names: the overlay is verified before the selection is
    // saved and the disc index built.
    const std::vector<std::string> want = {"disc_hash",      "prepare_resources", "resolve",          "overlay_verify",
                                           "derived_disc",   "save_state",        "build_disc_index", "commit"};
    EXPECT_EQ(stages_since(before), want);
    // Sector 4 is where the overlay lies (8202 / 2048), so the index built by the commit finds
    // exactly one there.
    EXPECT_EQ(mod_disc_patch_indexed(4, false, true), 1u);

    // the same image again: not measured a second time
    const uint64_t again = ring_total();
    ASSERT_TRUE(mod_runtime_commit(f.image, &error, true)) << error;
    const std::vector<std::string> second = stages_since(again);
    EXPECT_EQ(std::count(second.begin(), second.end(), "disc_hash"), 0) << testing::PrintToString(second);
}

TEST(ModRuntime, RefusedInstallationKeepsTheCommittedPlan)
{
    RuntimeFixture f;
    f.init();
    std::string error;
    // A plan with one write is committed first, as the state that each refusal below must leave
    // alone.
    g_plan.writes = {main_write(kEntry, {0x10}, {0x99})};
    ASSERT_TRUE(mod_runtime_commit(f.image, &error, true)) << error;

    // Each row edits a fresh valid plan. The first expects the plan's errors joined by a newline;
    // the second gives a stock digest that does not match the range and expects the overlay's
    // package and feature in front of the message.
    struct Case {
        const char* name;
        void (*arrange)(ModRuntimePlan&);
        const char* error;
    } cases[] = {
        {"not valid",
         [](ModRuntimePlan& p) {
             p.valid = false;
             p.errors = {"first", "second"};
         },
         "first\nsecond"},
        {"stock range",
         [](ModRuntimePlan& p) {
             ModDiscOverlay o;
             o.target = ModPatchTarget::disc_raw;
             o.payload = {1};
             o.expected_sha256 = std::string(64, '0');
             o.package = "demo-fix";
             o.feature = "main";
             p.overlays = {o};
         },
         "demo-fix/main: stock overlay range checksum failed"},
    };
    for (const Case& c : cases) {
        g_plan = ModRuntimePlan();
        g_plan.valid = true;
        g_plan.fingerprint = std::string(64, '1');
        c.arrange(g_plan);
        EXPECT_FALSE(mod_runtime_commit(f.image, &error, true)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(mod_runtime_fingerprint(), kFp) << c.name;
        // The refused plans have no writes, so a count of 1 shows that the committed plan is still
        // in place. The preview, by contrast, already shows the refused one.
        EXPECT_EQ(mod_runtime_plan().writes.size(), 1u) << c.name;
        EXPECT_EQ(mod_runtime_preview().fingerprint, std::string(64, '1')) << c.name;
    }
}

TEST(ModRuntime, BootEntryAppliesEveryWriteOrNone)
{
    // In the second row the first write's guard holds, and so does 0x14 at 0x80010004. The next
    // byte is 0x15, not 0x77, so the message names 0x80010005, and the first write must not land
    // either.
    struct Case {
        const char* name;
        std::vector<ModDiscWrite> writes;
        bool applied;
        std::string out, err;
    } cases[] = {
        {"all guards hold",
         {main_write(kEntry + 1, {0x11, 0x12}, {0xA1, 0xA2}), main_write(kEntry + 8, {}, {0xB8})},
         true,
         "kelvanite: applied mod plan " + kFp + "\n",
         ""},
        {"the second guard differs",
         {main_write(kEntry + 1, {0x11}, {0xA1}), main_write(kEntry + 4, {0x14, 0x77}, {0xB4})},
         false,
         "",
         "kelvanite: mod plan " + kFp + " rejected at 0x80010005 (expected-byte guard failed; booting unmodified)\n"},
    };
    for (const Case& c : cases) {
        RuntimeFixture f;
        f.init();
        g_plan.writes = c.writes;
        std::string error;
        ASSERT_TRUE(mod_runtime_commit(f.image, &error, true)) << error;
        ASSERT_NE(g_diag_nb_dispatch_hooks, nullptr) << "the dispatch hook waits for the boot entry";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        mod_runtime_on_dispatch(0x00010004u); // not the entry
        EXPECT_FALSE(mod_runtime_status().applied) << c.name;
        // Segment bits are ignored when matching: 0xA0010000 and 0x80010000 are the same physical
        // address.
        mod_runtime_on_dispatch(0xA0010000u); // the entry through KSEG1
        mod_runtime_on_dispatch(kEntry);      // seen once only
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // True for the rejected plan too: applied means that the boot entry has been dealt with,
        // not that bytes were written. The hook is removed in both cases.
        EXPECT_TRUE(mod_runtime_status().applied) << c.name;
        EXPECT_EQ(g_diag_nb_dispatch_hooks, nullptr) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        // In the rejected row these must still be the fixture's bytes, 0x11 and 0x12.
        EXPECT_EQ(psx_read_byte(kEntry + 1), c.applied ? 0xA1 : 0x11) << c.name;
        EXPECT_EQ(psx_read_byte(kEntry + 2), c.applied ? 0xA2 : 0x12) << c.name;
        EXPECT_EQ(psx_read_byte(kEntry + 4), 0x14) << c.name;
        EXPECT_EQ(psx_read_byte(kEntry + 8), c.applied ? 0xB8 : 0x18) << c.name;
    }
}

TEST(ModRuntime, SparseMainWriteWritesOnlyItsFields)
{
    RuntimeFixture f;
    f.init();
    // The guard covers all four bytes. The 0xEE filler would show up in memory if replace were
    // written as a whole.
    ModDiscWrite w = main_write(kEntry, {0x10, 0x11, 0x12, 0x13}, {0xEE, 0xEE, 0xEE, 0xEE});
    // Pairs of offset and bytes: 0xC1 goes to kEntry + 1 and 0xC3 to kEntry + 3, while offsets 0
    // and 2 keep 0x10 and 0x12.
    w.fields = {{1, {0xC1}}, {3, {0xC3}}};
    g_plan.writes = {w};
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(f.image, &error, true)) << error;
    // Captured only to keep the "applied" line out of the test output.
    testing::internal::CaptureStdout();
    mod_runtime_on_dispatch(kEntry);
    testing::internal::GetCapturedStdout();
    const uint8_t want[4] = {0x10, 0xC1, 0x12, 0xC3};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(psx_read_byte(kEntry + i), want[i]) << i;
}

TEST(ModRuntime, CommitBeforeInitialisationOrCancelled)
{
    RuntimeFixture f;
    std::string error = "untouched";
    // a mods root whose installed tree cannot be listed
    const fs::path broken = f.dir.path() / "broken";
    // A plain file where the installed folder belongs, so listing it fails.
    modtree::write_text(broken / "installed", "not a folder");
    std::string why;
    EXPECT_FALSE(mod_runtime_initialize(broken, "DEMO-00001", kEntry, f.exe, &why));
    EXPECT_FALSE(why.empty());
    g_resolves = 0;
    // Without a usable mods tree a commit succeeds and does nothing: no resolve, no committed
    // state, and the error string is left as it was.
    EXPECT_TRUE(mod_runtime_commit(f.image, &error, true));
    EXPECT_EQ(g_resolves, 0);
    EXPECT_FALSE(mod_runtime_status().committed);
    EXPECT_EQ(error, "untouched");
    // A failed initialisation does not stop a later one with a good root.
    f.init();
    // A callback that returns false cancels the preparation, and nothing is committed.
    EXPECT_FALSE(mod_runtime_prepare_for_launcher(f.image, &error,
                                                  [](float, const std::string&) { return false; }));
    EXPECT_EQ(error, "Preparation canceled.");
    EXPECT_FALSE(mod_runtime_status().committed);
    // The same call with a willing callback goes through, so a cancelled attempt can simply be
    // repeated. Success here also commits.
    EXPECT_TRUE(mod_runtime_prepare_for_launcher(f.image, &error, [](float, const std::string&) { return true; }))
        << error;
    EXPECT_TRUE(mod_runtime_status().committed);
}

} // namespace
