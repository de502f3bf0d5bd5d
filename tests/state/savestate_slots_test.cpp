// Save slots: file names and scopes, the slot queries, writing a slot from a
// blob, thumbnails and the one-time move of the older folder layout.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_vram.h"
#include "state/boot_state.h"
#include "state/savestate.h"
#include "state_test_util.h"
#include "support/disk_fault.h"
#include "support/temp_dir.h"

using namespace statetest;
namespace fs = std::filesystem;

namespace {

// Drives the save-slot functions through real files in a temporary folder. The Slots fixture
// prepares a fresh machine and configures the slot layer with one folder, BIOS value, entry
// address, token and word sum; the tests then compare paths, return codes and file contents. The
// slot layer keeps its folder, disc scope and content scope between calls, so the tests that
// change a scope set it back. The migration tests do without the fixture, because the older files
// must exist before savestate_configure runs.
constexpr uint32_t kBios = 0xB105u;
constexpr uint32_t kEntry = 0x80010000u;
// A content id of 64 lowercase characters is accepted; the first test shows that 63 characters, or
// 64 upper-case ones, are refused.
const std::string kMods(64, 'a');

class Slots : public ::testing::Test {
protected:
    void SetUp() override
    {
        fresh_machine(ctx);
        savestate_configure(dir.str().c_str(), kBios, kEntry, "openbios", 0x1234u);
    }
    // The slot functions take no handle, so their configuration is shared by the whole process and
    // has to be cleared between tests. TearDown runs before the fixture's members are destroyed,
    // so dir still exists here.
    void TearDown() override { savestate_reset(); }
    // Turns a refusal into an empty string, which lets the tests compare accepted and refused
    // slots in the same way. The 700-byte buffer is larger than the 600-character limit on names,
    // so a long name is refused by the slot layer's own limit and not for want of room here.
    std::string path(int slot)
    {
        char buf[700];
        return savestate_slot_path(slot, buf, sizeof buf) ? std::string(buf) : std::string();
    }
    psxtest::TempDir dir{"slots"};
    CPUState ctx;
};

TEST_F(Slots, NamesCarryEntryDiscAndModScope)
{
    const std::string base = dir.str() + "/openbios/state_80010000";
    EXPECT_EQ(path(3), base + "_slot03.pst");
    // Scopes join the name in a fixed order, disc before mods before slot, and disc scope 0 leaves
    // its token out, as the end of this test shows.
    savestate_set_disc_scope(2);
    EXPECT_EQ(path(3), base + "_disc2_slot03.pst");
    EXPECT_EQ(savestate_set_content_scope(kMods.c_str()), 1);
    EXPECT_EQ(path(11), base + "_disc2_mods_" + kMods + "_slot11.pst");
    // Slots run from 0 to 11; a number on either side gives no path instead of being clamped.
    EXPECT_EQ(path(12), "") << "twelve slots";
    EXPECT_EQ(path(-1), "");

    // An invalid id makes every slot unavailable until a valid or empty one.
    const std::string upper(64, 'A');
    EXPECT_EQ(savestate_set_content_scope(upper.c_str()), 0);
    EXPECT_EQ(path(0), "");
    EXPECT_EQ(savestate_slot_exists(0), 0);
    EXPECT_EQ(savestate_set_content_scope(std::string(63, 'a').c_str()), 0);
    // The empty id counts as valid and removes the scope. Without this call the refused ids above
    // would keep every slot unavailable and the last path would come back empty.
    EXPECT_EQ(savestate_set_content_scope(""), 1);
    savestate_set_disc_scope(0);
    EXPECT_EQ(path(0), base + "_slot00.pst");

    char small[8];
    // Eight bytes cannot hold the name, so the call fails and leaves a terminated empty string,
    // not a cut-off path that could be opened by mistake.
    EXPECT_EQ(savestate_slot_path(0, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(fs::is_directory(dir / "openbios")) << "configuring creates the folder";
    EXPECT_STREQ(savestate_dir(), (dir.str() + "/openbios").c_str());
    EXPECT_STREQ(savestate_bios_token(), "openbios");
    EXPECT_EQ(savestate_openbios_wordsum(), 0x1234u);
    uint32_t bios = 0, entry = 0;
    savestate_get_integrity(&bios, &entry);
    EXPECT_EQ(bios, kBios);
    EXPECT_EQ(entry, kEntry);
}

TEST_F(Slots, RootsAndLongNames)
{
    // An empty token means no subfolder, so files land directly in the root. Both added slashes
    // must go, or the path would contain an empty component.
    savestate_configure((dir.str() + "//").c_str(), kBios, kEntry, "", 0);
    EXPECT_STREQ(savestate_root_dir(), dir.str().c_str()) << "trailing separators dropped";
    EXPECT_EQ(path(1), dir.str() + "/state_80010000_slot01.pst") << "no token: the root itself";

    // With an empty root the token folder is left out as well: openbios is passed here, yet it
    // does not appear in the path.
    savestate_configure("", kBios, kEntry, "openbios", 0);
    EXPECT_EQ(path(1), "state_80010000_slot01.pst") << "relative to the working folder";

    // A name of 600 characters or more is refused.
    const std::string deep = dir.str() + "/" + std::string(500 - dir.str().size(), 'd');
    // The root is 501 characters: the folder, a slash and filling up to 500. Adding /x,
    // /state_80010000, _disc1 and _slot01.pst makes 535, which is accepted; the mod scope adds
    // another 70, and 605 is refused.
    savestate_configure(deep.c_str(), kBios, kEntry, "x", 0);
    savestate_set_disc_scope(1);
    EXPECT_NE(path(1), "");
    ASSERT_EQ(savestate_set_content_scope(kMods.c_str()), 1);
    EXPECT_EQ(path(1), "");
    savestate_set_content_scope("");
    savestate_set_disc_scope(0);

    // An unconfigured layer has its own reason, so a caller can tell it from a slot that is merely
    // missing.
    savestate_reset();
    EXPECT_EQ(path(0), "") << "unconfigured";
    char reason[32];
    EXPECT_EQ(savestate_slot_compatible(0, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "not_configured");
}

TEST_F(Slots, QueriesWritesAndCompatibility)
{
    char reason[128];
    EXPECT_EQ(savestate_slot_compatible(2, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "missing");
    EXPECT_EQ(savestate_slot_exists(2), 0);

    // A slot file of 0 bytes does not exist and has no time.
    { FILE* f = fopen(path(2).c_str(), "wb"); ASSERT_TRUE(f); fclose(f); }
    int64_t when = -1;
    EXPECT_EQ(savestate_slot_exists(2), 0);
    EXPECT_EQ(savestate_slot_mtime(2, &when), 0);
    uint8_t* data = nullptr;
    // Starting from 7 shows that a failed read sets the size to 0 itself instead of leaving the
    // caller's value.
    size_t size = 7;
    EXPECT_EQ(savestate_read_slot(2, &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);

    const std::vector<uint8_t> blob = save(ctx, false, kBios, kEntry);
    // Null data, a length of zero and a slot past the end are each refused. Slot 2 still holds its
    // empty file afterwards, so the next write also covers replacing an existing file.
    EXPECT_EQ(savestate_write_slot(2, nullptr, 5), 0);
    EXPECT_EQ(savestate_write_slot(2, blob.data(), 0), 0);
    EXPECT_EQ(savestate_write_slot(12, blob.data(), blob.size()), 0);
    ASSERT_EQ(savestate_write_slot(2, blob.data(), blob.size()), 1);
    EXPECT_EQ(savestate_slot_exists(2), 1);
    ASSERT_EQ(savestate_slot_mtime(2, &when), 1);
    // The floor is September 2020 as Unix time, which rules out both zero and the -1 that the
    // variable began with.
    EXPECT_GT(when, 1600000000);
    ASSERT_EQ(savestate_read_slot(2, &data, &size), 1);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), blob);
    // A successful read hands over a heap buffer that the caller must release with free.
    free(data);
    EXPECT_EQ(savestate_slot_compatible(2, reason, sizeof reason), 1);
    EXPECT_STREQ(reason, "");

    // A state of another build or BIOS is reported with its reasons.
    const std::vector<uint8_t> other = save(ctx, false, kBios + 1, kEntry + 4);
    ASSERT_EQ(savestate_write_slot(2, other.data(), other.size()), 1);
    // The write succeeded although the blob carries another identity; the mismatch comes out in
    // this query. Both differing fields are listed, joined by a comma, as eight hex digits: B105 +
    // 1 gives 0000B106 and 80010000 + 4 gives 80010004.
    EXPECT_EQ(savestate_slot_compatible(2, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "bios=0000B106(want 0000B105),entry=80010004(want 80010000)");
    for (const auto& e : fs::directory_iterator(dir / "openbios"))
        EXPECT_EQ(e.path().extension(), ".pst") << "no temporary left: " << e.path();
}

TEST_F(Slots, ThumbnailsSampleTheDisplay)
{
    // 320 x 240 display at (0, 0): a red left half, a blue right half.
    gpu_write_gp1(0x03000000u);
    // Horizontal mode 1 is 320 pixels, which fixes the scale from display columns to thumbnail
    // columns used below.
    gpu_write_gp1(0x08000001u);
    // VRAM rows are 1024 pixels apart whatever the display width. Pixels are 15-bit with red in
    // the lowest five bits, so 0x001F is full red and 0x7C00 full blue.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            vram[y * 1024 + x] = x < 160 ? 0x001F : 0x7C00;
    ASSERT_EQ(savestate_capture_thumb(4), 1);
    std::vector<uint32_t> px(128 * 96, 0);
    EXPECT_EQ(savestate_read_thumb(4, px.data(), 96, 128), 0) << "swapped size";
    ASSERT_EQ(savestate_read_thumb(4, px.data(), 128, 96), 1);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // Falls back to 320 when the display reports no width, so that the expected column is never
    // computed from zero.
    const int w = info.width ? info.width : 320;
    // Columns 63 and 64 straddle the colour change: 63 * 320 / 128 is 157, still red, and 64 * 320
    // / 128 is 160, the first blue column. Columns 0 and 127 sample display columns 0 and 317.
    for (int x : {0, 63, 64, 127}) {
        const uint32_t want = gpu_display_pixel_argb(&info, (x * w) >> 7, 0) | 0xFF000000u;
        EXPECT_EQ(px[x], want) << "column " << x;
        EXPECT_EQ(px[95 * 128 + x] >> 24, 0xFFu);
    }
    // Guards the comparison above, which would also hold if the whole picture had a single colour.
    EXPECT_NE(px[0], px[127]);
    const std::vector<uint8_t> file = read_file(dir.str() + "/openbios/state_80010000_slot04.thumb");
    // Four bytes of magic and two 32-bit sizes make the 12-byte head; 128 * 96 pixels of four
    // bytes follow, 49164 bytes in all.
    ASSERT_EQ(file.size(), 12u + 128 * 96 * 4);
    EXPECT_EQ(memcmp(file.data(), "PSTH", 4), 0);
    EXPECT_EQ(u32_at(file, 4), 128u);
    EXPECT_EQ(u32_at(file, 8), 96u);

    gpu_write_gp1(0x03000001u); // display off: black, opaque
    ASSERT_EQ(savestate_capture_thumb(4), 1);
    ASSERT_EQ(savestate_read_thumb(4, px.data(), 128, 96), 1);
    for (uint32_t p : px)
        ASSERT_EQ(p, 0xFF000000u);

    std::vector<uint8_t> broken = read_file(dir.str() + "/openbios/state_80010000_slot04.thumb");
    // One wrong magic byte is enough for the reader to refuse the file, even though its length and
    // sizes still match.
    broken[0] = 'X';
    write_file(dir.str() + "/openbios/state_80010000_slot04.thumb", broken);
    EXPECT_EQ(savestate_read_thumb(4, px.data(), 128, 96), 0);
    EXPECT_EQ(savestate_read_thumb(5, px.data(), 128, 96), 0) << "no file";
}

// On a read-only or full disk a state or a thumbnail that cannot be written
// says which file and the system's reason, and leaves no file behind; a
// slot without its thumbnail simply has no picture.
TEST_F(Slots, StatesAndThumbnailsOnABadDiskSayWhy)
{
    using psxtest::DiskFault;
    for (const DiskFault fault : {DiskFault::read_only, DiskFault::full}) {
        SCOPED_TRACE(fault == DiskFault::read_only ? "read-only" : "full");
        // Each fault gets a folder of its own, so a file left behind can only come from the
        // current pass.
        psxtest::TempDir disk("slots_disk");
        psxtest::on_faulty_disk(
            fault, disk.path(),
            [&] {
                // The folders are made in the first callback, while the disk still accepts writes;
                // the second one expects writing to fail. A missing folder would otherwise be a
                // different reason for the failure.
                savestate_configure(disk.str().c_str(), kBios, kEntry, "openbios", 0x1234u);
                fs::create_directories(disk / "openbios");
            },
            [&] {
                const std::string reason = psxtest::disk_fault_text(fault);
                EXPECT_EQ(boot_state_save(&ctx, kBios, kEntry, path(2).c_str()), 0);
                EXPECT_EQ(std::string(boot_state_last_save_error()), "temporary write failed: " + reason);
                // Only the thumbnail call is captured, because its log line is compared whole,
                // with the final newline.
                testing::internal::CaptureStderr();
                EXPECT_EQ(savestate_capture_thumb(2), 0);
                const std::string log = testing::internal::GetCapturedStderr();
                const std::string thumb = disk.str() + "/openbios/state_80010000_slot02.thumb";
                EXPECT_EQ(log, "savestate: slot 2 thumbnail " + thumb + " not written: temporary write failed: " +
                                   reason + "\n");
                std::vector<uint32_t> px(128 * 96);
                EXPECT_EQ(savestate_read_thumb(2, px.data(), 128, 96), 0);
                EXPECT_EQ(savestate_slot_exists(2), 0);
                // With an error code the iterator's constructor does not throw on a folder it
                // cannot open, so the loop just finds nothing.
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(disk / "openbios", ec))
                    ADD_FAILURE() << "left behind: " << e.path();
                savestate_reset();
            });
    }
}

// Header of a legacy file: magic, version, BIOS identity.
std::vector<uint8_t> legacy(uint32_t magic, uint32_t version, uint32_t bios)
{
    // Nine 32-bit words, the length of a full header. Only the first three are filled; the rest
    // stay zero.
    std::vector<uint8_t> b(36, 0);
    put_u32(b, 0, magic);
    put_u32(b, 4, version);
    put_u32(b, 8, bios);
    return b;
}

TEST(SlotMigration, OlderFilesMoveIntoTheirBiosFolderOnce)
{
    psxtest::TempDir dir("slots");
    const uint32_t sum = 0x0B105u;
    // Version 9 with a BIOS word equal to the word sum is what sends a file to the openbios
    // folder; the next file has the same BIOS word but version 6 and ends up under scph1001.
    write_file(dir.str("state_1A2B_slot07.pst"), legacy(BOOT_STATE_MAGIC, 9, sum));
    write_file(dir.str("state_80010000_slot01.pst"), legacy(BOOT_STATE_MAGIC, 6, sum));
    write_file(dir.str("state_12_slot02.pst"), std::vector<uint8_t>(5, 0)); // header unreadable
    write_file(dir.str("state_1A2B_disc1_slot07.pst"), legacy(BOOT_STATE_MAGIC, 9, sum));
    write_file(dir.str("state_123456789_slot07.pst"), legacy(BOOT_STATE_MAGIC, 9, sum));
    fs::create_directories(dir / "scph1001");
    // Occupies the place the unreadable file would move to. Its single byte shows later that the
    // existing file was not overwritten.
    write_file(dir.str("scph1001/state_12_slot02.pst"), {1});
    write_file(dir.str("state_12_slot02.pst"), std::vector<uint8_t>(5, 0));

    // Configuring performs the move, so all the older files have to be in the root by now.
    savestate_configure(dir.str().c_str(), kBios, kEntry, "openbios", sum);
    EXPECT_TRUE(fs::exists(dir / "openbios/state_1A2B_slot07.pst"));
    EXPECT_TRUE(fs::exists(dir / "scph1001/state_80010000_slot01.pst")) << "version 6 is not recognised";
    EXPECT_TRUE(fs::exists(dir / "state_12_slot02.pst")) << "a file of that name is already there";
    EXPECT_EQ(read_file(dir.str("scph1001/state_12_slot02.pst")), std::vector<uint8_t>{1});
    EXPECT_TRUE(fs::exists(dir / "state_1A2B_disc1_slot07.pst")) << "names with a disc token stay";
    EXPECT_TRUE(fs::exists(dir / "state_123456789_slot07.pst")) << "nine digits are not a legacy name";
    // The two moved files are 1A2B slot 7 and 80010000 slot 1, and the skipped one is state_12,
    // whose place was taken. The names with a disc token or nine digits are in neither count.
    const std::vector<uint8_t> marker = read_file(dir.str(SAVESTATE_MIGRATION_MARKER));
    EXPECT_EQ(std::string(marker.begin(), marker.end()), "kelvanite-pst-bios-isolated-v1\nmoved=2\nskipped=1\n");

    // With the marker present nothing moves again.
    write_file(dir.str("state_1A2C_slot03.pst"), legacy(BOOT_STATE_MAGIC, 9, sum));
    // This file has the same version and BIOS word as the first one that moved, so its staying put
    // is due to the marker and not to its contents.
    savestate_configure(dir.str().c_str(), kBios, kEntry, "openbios", sum);
    EXPECT_TRUE(fs::exists(dir / "state_1A2C_slot03.pst"));
    savestate_reset();
}

TEST(SlotMigration, AWordSumOfZeroSendsEverythingToTheRetailFolder)
{
    psxtest::TempDir dir("slots");
    // The header's BIOS word equals the word sum here, as both are 0, yet the file goes to
    // scph1001: a sum of zero does not count as a match.
    write_file(dir.str("state_1A2B_slot07.pst"), legacy(BOOT_STATE_MAGIC, 9, 0));
    savestate_configure(dir.str().c_str(), kBios, kEntry, "scph1001", 0);
    EXPECT_TRUE(fs::exists(dir / "scph1001/state_1A2B_slot07.pst"));
    savestate_reset();
}

} // namespace
