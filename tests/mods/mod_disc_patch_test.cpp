// The committed plan's disc patches: the per-sector slices of overlays, the
// guard that refuses the whole disc plan, which view a raw read patches, and
// that the patches follow the disc they were made for.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "devices/disc/disc_drive_io.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_disc_row.h"
#include "support/temp_dir.h"

using KelvaniteV4::ModDiscOverlay;
using KelvaniteV4::ModDiscPlan;
using KelvaniteV4::ModDiscWrite;
using KelvaniteV4::ModPatchTarget;

namespace {

// Names the plan; the rejection message below repeats it in full.
const char* const kFp = "ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12";

// Removes the plan and the resolver before and after each test. With no resolver there is no
// mounted path to hold against the plan's disc.
struct Fresh {
    Fresh()
    {
        mod_disc_patch_reset();
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    }
    ~Fresh()
    {
        mod_disc_patch_reset();
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
        mod_disc_row_update();
    }
};

// The target decides how position is counted, 2048 bytes per sector for disc_user and 2352 for
// disc_raw. expected is the guard that must match the sector before replace is written.
ModDiscWrite write_at(ModPatchTarget target, uint64_t position, std::vector<uint8_t> expected,
                      std::vector<uint8_t> replace)
{
    ModDiscWrite w;
    w.target = target;
    w.position = position;
    w.expected = std::move(expected);
    w.replace = std::move(replace);
    return w;
}

// A raw sector: sync, header with the mode byte, a subheader whose submode
// marks Form 2 when asked; the rest zero.
std::vector<uint8_t> raw_sector(int mode, bool form2)
{
    std::vector<uint8_t> s(2352, 0);
    // Bytes 1 to 10 are 0xFF between the zeros at 0 and 11, which makes the 12-byte sync pattern;
    // the mode byte follows at 15.
    std::memset(s.data() + 1, 0xFF, 10);
    s[15] = uint8_t(mode);
    if (mode == 2 && form2) {
        s[18] = 0x20;
        s[22] = 0x20;
    }
    return s;
}

TEST(ModDiscPatch, OverlayAcrossSectorsGivesEachItsSlice)
{
    Fresh fresh;
    const uint32_t k = 7;
    ModDiscOverlay o;
    o.target = ModPatchTarget::disc_user;
    // Starts 100 bytes before the end of sector 7, at 16284. The 5000 bytes then split into 100,
    // 2048, 2048 and 804 over sectors 7 to 10.
    o.position = uint64_t(k + 1) * 2048 - 100;
    o.payload.resize(5000);
    // Values run from 1 to 251, so no payload byte can be mistaken for the zeros around it. A
    // period of 251 does not divide 2048, so a slice taken one sector off would show.
    for (size_t i = 0; i < o.payload.size(); ++i)
        o.payload[i] = uint8_t(1 + i % 251);
    mod_disc_patch_install(ModDiscPlan{kFp, "", {}, {o}});

    const uint32_t slices[] = {100, 2048, 2048, 804};
    size_t taken = 0;
    for (uint32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(mod_disc_patch_indexed(k + n, false, true), 1u) << "sector " << k + n;
        std::vector<uint8_t> user(2048, 0);
        mod_disc_patch_sector(k + n, 0, user.data(), 2048);
        // Only the first slice starts inside its sector; the later ones begin at byte 0.
        const size_t from = n == 0 ? 2048 - 100 : 0;
        size_t changed = 0;
        for (size_t i = 0; i < 2048; ++i) {
            if (i >= from && i < from + slices[n]) {
                ASSERT_EQ(user[i], o.payload[taken + (i - from)]) << "sector " << k + n << " byte " << i;
                ++changed;
            } else {
                ASSERT_EQ(user[i], 0) << "sector " << k + n << " byte " << i;
            }
        }
        EXPECT_EQ(changed, slices[n]);
        taken += changed;
    }
    // Sector 11 comes after the end of the overlay, so nothing is indexed for it.
    EXPECT_EQ(mod_disc_patch_indexed(k + 4, false, true), 0u);
}

// Which writes a raw read applies, by the sector's mode and form.
TEST(ModDiscPatch, RawReadPatchesTheUserViewOnlyOfMode2Form1)
{
    // One raw and one user write aim at the same sector. The raw one applies in every case, the
    // user one only where the sector is mode 2 form 1.
    struct Case {
        const char* name;
        int mode;
        bool form2;
        bool user_applied;
    } cases[] = {
        {"mode 2 form 1", 2, false, true},
        {"mode 2 form 2", 2, true, false},
        {"mode 1", 1, false, false},
    };
    for (const Case& c : cases) {
        Fresh fresh;
        const uint32_t lba = 3;
        // raw byte 100 and user byte 10 of the same sector
        ModDiscWrite raw = write_at(ModPatchTarget::disc_raw, uint64_t(lba) * 2352 + 100, {0}, {0x5A});
        // In a raw mode 2 form 1 sector user data starts at byte 24, so user byte 10 is found at
        // raw byte 34.
        ModDiscWrite user = write_at(ModPatchTarget::disc_user, uint64_t(lba) * 2048 + 10, {0}, {0xC3});
        mod_disc_patch_install(ModDiscPlan{kFp, "", {raw, user}, {}});
        std::vector<uint8_t> s = raw_sector(c.mode, c.form2);
        mod_disc_patch_sector(lba, 1, s.data(), 2352);
        EXPECT_EQ(s[100], 0x5A) << c.name;
        EXPECT_EQ(s[24 + 10], c.user_applied ? 0xC3 : 0) << c.name;
        // Leaving out a user write because of the sector's form is not a failed guard, and the
        // plan stays valid.
        EXPECT_FALSE(mod_disc_plan_rejected()) << c.name;
    }
}

TEST(ModDiscPatch, SparseWriteTouchesOnlyItsFields)
{
    Fresh fresh;
    // The guard covers all six bytes, but with fields present those are written and not replace.
    // Bytes 0, 4 and 5 change, 1 to 3 keep their old values and no 9 appears.
    ModDiscWrite w = write_at(ModPatchTarget::disc_user, 2048 * 2 + 4, {1, 2, 3, 4, 5, 6}, {9, 9, 9, 9, 9, 9});
    w.fields = {{0, {0xA0}}, {4, {0xB0, 0xB1}}};
    mod_disc_patch_install(ModDiscPlan{kFp, "", {w}, {}});
    std::vector<uint8_t> user(2048, 0);
    // Fills in the bytes the guard expects; zeros here would get the plan refused.
    for (int i = 0; i < 6; ++i)
        user[4 + i] = uint8_t(1 + i);
    mod_disc_patch_sector(2, 0, user.data(), 2048);
    const std::vector<uint8_t> want = {0xA0, 2, 3, 4, 0xB0, 0xB1};
    EXPECT_EQ(std::vector<uint8_t>(user.begin() + 4, user.begin() + 10), want);
}

TEST(ModDiscPatch, FailedGuardRefusesTheDiscPlanOnce)
{
    Fresh fresh;
    // This test goes through the runtime entry point, which is switched on here; the tests above
    // call mod_disc_patch_sector directly.
    mod_runtime_enable_disc_patches();
    ModDiscWrite good = write_at(ModPatchTarget::disc_user, 2048 * 1 + 0, {0}, {0x11});
    // Expects 0x42 where the buffer holds 0. The position is byte 7 of sector 5, reported below as
    // 5+7.
    ModDiscWrite bad = write_at(ModPatchTarget::disc_user, 2048 * 5 + 7, {0x42}, {0x22});
    mod_disc_patch_install(ModDiscPlan{kFp, "", {good, bad}, {}});

    std::vector<uint8_t> user(2048, 0);
    testing::internal::CaptureStderr();
    mod_runtime_patch_disc_sector(5, 0, user.data(), 2048);
    // The second call must not print the message again, and the write for sector 1 must stay out
    // although its own guard would match.
    mod_runtime_patch_disc_sector(5, 0, user.data(), 2048);
    mod_runtime_patch_disc_sector(1, 0, user.data(), 2048);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("kelvanite: disc mod plan ") + kFp +
                       " rejected at LBA 5+7 (expected-byte guard failed; disc overlay disabled)\n");
    EXPECT_TRUE(mod_disc_plan_rejected());
    EXPECT_EQ(user, std::vector<uint8_t>(2048, 0)) << "a refused plan patches no sector";
}

// Borrowed from a string local to the test, which sets it back to null before that string is gone.
const char* g_mounted = nullptr;
const char* mounted_path() { return g_mounted; }
int mounted_index() { return g_mounted ? 2 : 0; }

TEST(ModDiscPatch, PatchesFollowTheDiscThePlanWasMadeFor)
{
    Fresh fresh;
    psxtest::TempDir dir("mr-discs");
    // No files are made under these names: the sector bytes are passed in directly, and the paths
    // serve only to tell the discs apart.
    const std::string plan_disc = (dir.path() / "disc1.bin").string();
    const std::string other_disc = (dir.path() / "disc2.bin").string();
    mod_runtime_set_mounted_disc_resolver(mounted_path, mounted_index);
    ModDiscWrite w = write_at(ModPatchTarget::disc_user, 0, {0}, {0x77});
    mod_disc_patch_install(ModDiscPlan{kFp, plan_disc, {w}, {}});

    // another disc whose byte differs from the guard: untouched, and the
    // plan is not refused for it
    g_mounted = other_disc.c_str();
    EXPECT_EQ(psx_mod_mounted_disc(), 2);
    // 0x99 would fail the guard, which expects 0, so an intact plan shows that the guard was not
    // tried on this disc.
    std::vector<uint8_t> user(2048, 0x99);
    mod_disc_patch_sector(0, 0, user.data(), 2048);
    EXPECT_EQ(user[0], 0x99);
    EXPECT_FALSE(mod_disc_plan_rejected());

    g_mounted = plan_disc.c_str();
    std::vector<uint8_t> back(2048, 0);
    // With the plan's own disc back, the same plan applies without being installed again.
    mod_disc_patch_sector(0, 0, back.data(), 2048);
    EXPECT_EQ(back[0], 0x77);
    g_mounted = nullptr;
}

// The row reaches the drive: a user write on a 2048-byte image comes out of
// the drive's user read, and the neutral row returns with an empty plan.
TEST(ModDiscPatch, DriveReadsThroughTheRow)
{
    Fresh fresh;
    psxtest::TempDir dir("mr-drive");
    const std::string image = (dir.path() / "game.iso").string();
    {
        std::vector<uint8_t> bytes(2048 * 20, 0);
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
    }
    // Opened before the plan is installed, so the patch has to reach a disc that is already open.
    IsoDisc* disc = iso_open(image.c_str());
    ASSERT_NE(disc, nullptr);
    mod_disc_patch_install(ModDiscPlan{kFp, image, {write_at(ModPatchTarget::disc_user, 2048 * 18 + 3, {0}, {0xE7})}, {}});
    // Installing a plan does not by itself change what the drive calls; this puts the row in
    // place, and the call after the empty plan takes it out again.
    mod_disc_row_update();
    mod_runtime_enable_disc_patches();
    ASSERT_TRUE(mod_disc_row_installed());
    // Filled with 0xFF so that the 0 expected at byte 2 must have come from the image.
    std::vector<uint8_t> user(2048, 0xFF);
    ASSERT_EQ(iso_read_sector(disc, 18, user.data(), 2048), 1);
    EXPECT_EQ(user[3], 0xE7);
    EXPECT_EQ(user[2], 0);

    mod_disc_patch_install(ModDiscPlan{});
    mod_disc_row_update();
    EXPECT_FALSE(mod_disc_row_installed());
    ASSERT_EQ(iso_read_sector(disc, 18, user.data(), 2048), 1);
    // The image file was never changed, so without the row the same read gives the stock byte
    // again.
    EXPECT_EQ(user[3], 0);
    iso_close(disc);
}

} // namespace
