// Card files: created formatted when missing, published whole after a
// write, trailing bytes kept, files that cannot be used reported and left
// alone, disabled slots, rebinding, import and export, the extension codec
// and the launcher's summary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/cards/memcard_files.h"
#include "devices/cards/memcard_image.h"
#include "support/disk_fault.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, because the iterator is at its end at once.
// Tests that slice the result therefore assert its size first.
Bytes file_bytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// Replaces the whole file, since an output stream opened this way truncates. The parent folder has
// to exist already.
void put_file(const fs::path& p, const Bytes& b)
{
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

Bytes formatted()
{
    Bytes img(kMemcardBytes);
    memcard_format(img.data());
    return img;
}

Bytes sector_of(uint8_t seed)
{
    Bytes s(kMemcardSectorBytes);
    // The 128 bytes all differ from one another: seed 0x5A gives 5A, 5B, 58, 59 and so on. A
    // sector like this cannot be mistaken for the constant 0x00 or 0xFF fill of a formatted card,
    // and a shifted copy would not compare equal.
    for (size_t i = 0; i < s.size(); ++i) s[i] = (uint8_t)(seed ^ i);
    return s;
}

// Writes a sector into slot 0 as a completed guest write does.
int guest_write(uint32_t slot, uint32_t sector, const Bytes& data)
{
    // -100 keeps a refused write apart from the flush results -1 and -2 that the tests look for.
    // Slots count from 0, so slot 0 is card1.mcd.
    if (memcard_write_sector(slot, sector, data.data()) != 0) return -100;
    // The write alone changes the image in memory; the flush publishes it to the file. Its result
    // is read straight afterwards, so it belongs to this write.
    memcard_flush(slot);
    return memcard_last_flush_result(slot);
}

class MemcardFiles : public ::testing::Test {
protected:
    // Slots and codec outlive a single test, so both are cleared here. This runs before dir_ is
    // destroyed, which means the slots let go of their files while the folder still exists.
    void TearDown() override
    {
        memcard_set_extension_codec(nullptr, nullptr);
        memcard_init_slots(nullptr, nullptr);
    }
    // n counts from 1 as the file names do, one more than the slot number.
    fs::path card(int n) const { return dir_ / ("card" + std::to_string(n) + ".mcd"); }
    psxtest::TempDir dir_{"memcard"};
};

TEST_F(MemcardFiles, FormattedImageLayout)
{
    const Bytes img = formatted();
    // Frame n is the 128 bytes from n * 128; frame 63 therefore starts at 8064 and ends where
    // block 0 ends, at 8192.
    auto frame = [&](int n) { return Bytes(img.begin() + n * 128, img.begin() + (n + 1) * 128); };
    EXPECT_EQ(img[0], 'M');
    EXPECT_EQ(img[1], 'C');
    // The last byte of a frame is the XOR of the 127 before it: 'M' ^ 'C' = 0x4D ^ 0x43 = 0x0E,
    // the rest being zero.
    EXPECT_EQ(img[127], 0x0E);
    EXPECT_TRUE(memcard_image_formatted(img.data()));
    // One directory frame for each of the 15 data blocks. 0xA0 marks a free block, and the two
    // 0xFF bytes cancel out in the XOR, which leaves 0xA0 as the check byte too.
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(frame(n)[0], 0xA0);
        EXPECT_EQ(frame(n)[8], 0xFF);
        EXPECT_EQ(frame(n)[9], 0xFF);
        EXPECT_EQ(frame(n)[127], 0xA0);
    }
    // The 0xFF bytes at the start of these frames come in an even number, so their check byte is
    // 0x00.
    for (int n = 16; n <= 35; ++n) {
        EXPECT_EQ(frame(n)[0], 0xFF);
        EXPECT_EQ(frame(n)[3], 0xFF);
        EXPECT_EQ(frame(n)[4], 0x00);
        EXPECT_EQ(frame(n)[127], 0x00);
    }
    EXPECT_EQ(frame(40), Bytes(128, 0));
    // The header is repeated in the last frame of block 0. Everything from byte 8192 on is data
    // and is filled with 0xFF.
    EXPECT_EQ(frame(63), frame(0));
    EXPECT_EQ(Bytes(img.begin() + 8192, img.end()), Bytes(kMemcardBytes - 8192, 0xFF));
}

TEST_F(MemcardFiles, MissingFilesAreCreatedFormattedAndSurviveAWrite)
{
    const fs::path nested = dir_ / "saves" / "cards";
    // Neither folder exists yet, so both have to be made on the way. The result is the number of
    // cards present. The trailing slash here and its absence in the second call must lead to the
    // same files.
    ASSERT_EQ(memcard_init((nested.string() + "/").c_str()), 2);
    for (int n : {1, 2}) {
        const Bytes b = file_bytes(nested / ("card" + std::to_string(n) + ".mcd"));
        ASSERT_EQ(b.size(), kMemcardBytes);
        EXPECT_EQ(b, formatted());
    }
    MemcardSummary sum{};
    ASSERT_EQ(memcard_summary_path((nested / "card1.mcd").c_str(), &sum), 0);
    EXPECT_EQ(sum.opened, 1u);
    EXPECT_EQ(sum.valid, 1u);
    EXPECT_EQ(sum.used_blocks, 0u);
    EXPECT_EQ(sum.total_blocks, 15u);
    EXPECT_EQ(sum.size, (int64_t)kMemcardBytes);
    EXPECT_GT(sum.mtime, 0);

    const Bytes s = sector_of(0x5A);
    // Sector 200 starts at byte 25600, well past the directory in block 0, so the card remains a
    // formatted one.
    EXPECT_EQ(guest_write(1, 200, s), 0);
    // Starting again loads the images from disk, so the sector read back below comes from the file
    // and not from memory left by the write.
    ASSERT_EQ(memcard_init(nested.c_str()), 2);
    Bytes back(kMemcardSectorBytes);
    ASSERT_EQ(memcard_read_sector(1, 200, back.data()), 0);
    EXPECT_EQ(back, s) << "the write is in the file the next start loads";
    for (const auto& e : fs::directory_iterator(nested))
        EXPECT_EQ(e.path().extension(), ".mcd") << "no temporary left: " << e.path();
}

TEST_F(MemcardFiles, FilesThatCannotBeUsedAreReportedAndLeftAsTheyAre)
{
    put_file(card(1), Bytes(1000, 0x33)); // short
    // On POSIX systems a directory can be opened for reading while the read itself fails. This
    // reaches the read error, which a missing or locked file would not.
    fs::create_directory(card(2));        // opens, but reads nothing
    testing::internal::CaptureStderr();
    EXPECT_EQ(memcard_init(dir_.str().c_str()), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("shorter than a card"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot be read"), std::string::npos) << log;
    EXPECT_EQ(file_bytes(card(1)), Bytes(1000, 0x33));
    EXPECT_TRUE(fs::is_directory(card(2)));
    EXPECT_EQ(memcard_is_present(0), 0);
    EXPECT_EQ(memcard_is_present(1), 0);
    uint8_t sector[128] = {};
    // -1 because the slot holds no card at all; a card that is present but must not be published
    // takes the write and gives -2 at the flush instead.
    EXPECT_EQ(memcard_write_sector(0, 0, sector), -1);
    // Flushing every slot must pass over the empty ones, or the short file would be replaced.
    memcard_flush_all();
    EXPECT_EQ(file_bytes(card(1)), Bytes(1000, 0x33));
}

TEST_F(MemcardFiles, AFileThatExistsButDoesNotOpenIsNeverReplacedByABlankCard)
{
    // Opening the link fails with the same error as a missing file, so the error alone does not
    // show that the name is taken. Treating it as missing would create a card over the link or
    // through it.
    fs::create_symlink(dir_ / "gone" / "elsewhere.mcd", card(1)); // dangling: opening fails
    testing::internal::CaptureStderr();
    // Card 2 is really missing and is created, hence one card.
    EXPECT_EQ(memcard_init(dir_.str().c_str()), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("exists but cannot be opened"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_symlink(card(1)));
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
    EXPECT_EQ(memcard_is_present(0), 0);
    EXPECT_EQ(memcard_is_present(1), 1);

    if (geteuid() != 0) { // root opens everything
        put_file(card(2), formatted());
        fs::permissions(card(2), fs::perms::none);
        // No card this time: card 1 is still the dangling link and card 2 exists but denies
        // access.
        EXPECT_EQ(memcard_init(dir_.str().c_str()), 0);
        // Access has to be given back before the file can be read for the comparison.
        fs::permissions(card(2), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(file_bytes(card(2)), formatted());
    }
}

// On a read-only or a full disk a card that cannot be created or written
// is reported with its file and the system's reason, and what was on disk
// stays as it was.
TEST_F(MemcardFiles, ReadOnlyAndFullDisksAreReportedWithTheSystemsReason)
{
    using psxtest::DiskFault;
    // Without a card the creation fails, at the create step on a read-only disk and at the write
    // on a full one. With a card, loading works and the failure comes later, when the temporary
    // file for the guest's write cannot be written.
    const struct {
        DiskFault fault;
        bool card_there; // an existing card that a guest write must republish
        const char* what; // the report's text up to the reason
    } cases[] = {
        {DiskFault::read_only, false, "cannot create a formatted card: cannot create: "},
        {DiskFault::full, false, "cannot create a formatted card: write failed: "},
        {DiskFault::read_only, true, "the card cannot be written (temporary write failed: "},
        {DiskFault::full, true, "the card cannot be written (temporary write failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so no card or temporary of an earlier case can affect it.
        psxtest::TempDir folder("memcard_disk");
        const fs::path card1 = folder / "card1.mcd";
        // The first callback lays down the card and needs a working disk; the second runs the card
        // code against the fault.
        psxtest::on_faulty_disk(
            c.fault, folder.path(),
            [&] {
                if (c.card_there) put_file(card1, formatted());
            },
            [&] {
                testing::internal::CaptureStderr();
                memcard_init_slots(folder.str().c_str(), nullptr);
                // Without a card there is nothing to flush, and the 0 is only a filler that no
                // check reads.
                const int flushed = c.card_there ? guest_write(0, 100, sector_of(7)) : 0;
                const std::string log = testing::internal::GetCapturedStderr();
                // Card 2 is missing in this folder as well and may log a failure of its own, so
                // the expected text names card 1 and its path in full.
                const std::string want = "kelvanite: memory card 1 (" + card1.string() + "): " + c.what +
                                         psxtest::disk_fault_text(c.fault);
                EXPECT_NE(log.find(want), std::string::npos) << log;
                EXPECT_EQ(memcard_is_present(0), c.card_there ? 1 : 0);
                if (c.card_there) {
                    // -1 is a write that was tried and failed, unlike the -2 of a card whose file
                    // is protected.
                    EXPECT_EQ(flushed, -1);
                    EXPECT_EQ(file_bytes(card1), formatted()) << "the card on disk is the one before the write";
                } else {
                    EXPECT_FALSE(fs::exists(card1)) << "no partial card is left";
                }
                // Unbinds the slots before the temporary folder is removed at the end of the loop
                // body.
                memcard_init_slots(nullptr, nullptr);
            });
    }
}

TEST_F(MemcardFiles, ADamagedCardIsReadButItsFileIsNeverOverwritten)
{
    // The size is right and only the header is wrong, so the card loads; a wrong size would have
    // been turned away earlier.
    Bytes junk(kMemcardBytes, 0x00);
    junk[0] = '1';
    put_file(card(1), junk);
    testing::internal::CaptureStderr();
    ASSERT_EQ(memcard_init(dir_.str().c_str()), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("card header"), std::string::npos);
    EXPECT_EQ(memcard_is_present(0), 1) << "the guest still sees what is there";
    // -2 means the image in memory took the write but the file is protected from being
    // overwritten.
    EXPECT_EQ(guest_write(0, 1, sector_of(1)), -2);
    EXPECT_EQ(file_bytes(card(1)), junk);

    memcard_import_raw(0, formatted().data()); // an explicit replacement is allowed
    // The import publishes by itself, so its flush result can be read without a separate flush.
    EXPECT_EQ(memcard_last_flush_result(0), 0);
    EXPECT_EQ(file_bytes(card(1)), formatted());
}

TEST_F(MemcardFiles, TrailingBytesSurviveWritesUnlessThereAreTooMany)
{
    Bytes with_tail = formatted();
    const Bytes tail(100, 0xC5);
    with_tail.insert(with_tail.end(), tail.begin(), tail.end());
    put_file(card(1), with_tail);
    Bytes too_long = formatted();
    // One byte over the limit: up to kMemcardBytes of trailing data can be kept, and this file has
    // one more than that.
    too_long.resize(kMemcardBytes * 2 + 1, 0x11);
    put_file(card(2), too_long);
    testing::internal::CaptureStderr();
    ASSERT_EQ(memcard_init(dir_.str().c_str()), 2);
    testing::internal::GetCapturedStderr();

    const Bytes s = sector_of(9);
    EXPECT_EQ(guest_write(0, 64, s), 0);
    Bytes expect = with_tail;
    // Sector 64 starts at byte 64 * 128 = 8192. Only these 128 bytes may differ from the old file;
    // the 100 byte tail stays in place.
    std::copy(s.begin(), s.end(), expect.begin() + 64 * 128);
    EXPECT_EQ(file_bytes(card(1)), expect);

    EXPECT_EQ(guest_write(1, 64, s), -2) << "131073 trailing bytes: read-only on disk";
    EXPECT_EQ(file_bytes(card(2)), too_long);
    // The refused flush does not undo the write in memory, so the guest reads back its own data
    // although the file kept the old contents.
    Bytes back(128);
    memcard_read_sector(1, 64, back.data());
    EXPECT_EQ(back, s) << "the guest's image still changes";
}

TEST_F(MemcardFiles, SlotsCanBeDisabledOrGivenTheirOwnPaths)
{
    const std::string own = (dir_ / "mine" / "slot2.bin").string();
    // The folder is made here, but slot2.bin is not: an explicit path is also created as a
    // formatted card when missing.
    fs::create_directories(dir_ / "mine");
    put_file(card(1), formatted());
    const MemcardSlotConfig slots[2] = {{"", 0}, {own.c_str(), 1}};
    EXPECT_EQ(memcard_init_slots(dir_.str().c_str(), slots), 1);
    EXPECT_EQ(memcard_is_present(0), 0) << "disabled even though its file exists";
    EXPECT_EQ(memcard_is_present(1), 1);
    EXPECT_EQ(file_bytes(own), formatted());
    EXPECT_FALSE(fs::exists(card(2)));
    EXPECT_EQ(memcard_init_slots(nullptr, nullptr), 0) << "no folder, no paths: no cards";

    // Too long for a card path. The slot stays empty with a report, rather than using a shortened
    // path that would name another file.
    const std::string too_long(600, 'a');
    const MemcardSlotConfig long_path[2] = {{too_long.c_str(), 1}, {"", 0}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(memcard_init_slots(nullptr, long_path), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
}

TEST_F(MemcardFiles, RebindingMovesTheImagesAndReloadReadsTheFiles)
{
    ASSERT_EQ(memcard_init(dir_.str().c_str()), 2);
    const Bytes s = sector_of(3);
    // Deliberately not flushed: the sector exists only in memory, so it can reach the new folder
    // only if rebinding writes out the images.
    memcard_write_sector(0, 10, s.data());
    const fs::path moved = dir_ / "moved";
    // Returns 0 for success, not a number of cards as memcard_init does. The new folder is created
    // on the way.
    EXPECT_EQ(memcard_rebind_dir(moved.c_str()), 0);
    const Bytes one = file_bytes(moved / "card1.mcd");
    ASSERT_EQ(one.size(), kMemcardBytes);
    EXPECT_EQ(Bytes(one.begin() + 10 * 128, one.begin() + 11 * 128), s);
    // The unflushed sector went to the new file only; the old one does not receive it either.
    EXPECT_EQ(file_bytes(card(1)), formatted()) << "the old files stay";
    EXPECT_EQ(file_bytes(moved / "card2.mcd"), formatted());

    // Shortened behind the module's back. The image in memory is still good, so only a reload that
    // really reads the file can notice.
    put_file(moved / "card2.mcd", Bytes(5, 0));
    testing::internal::CaptureStderr();
    memcard_reload_bound();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcard_is_present(0), 1);
    EXPECT_EQ(memcard_is_present(1), 0) << "a short file after reload: no card";

    EXPECT_EQ(memcard_rebind_path(1, (dir_ / "new" / "deep" / "c.mcd").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "new" / "deep"));
    EXPECT_EQ(memcard_rebind_path(0, ""), 0);
    EXPECT_EQ(memcard_is_present(0), 0);
    EXPECT_EQ(memcard_rebind_dir(""), -1);
}

TEST_F(MemcardFiles, ImportPublishesAndExportCopiesTheImage)
{
    ASSERT_EQ(memcard_init(dir_.str().c_str()), 2);
    Bytes img = formatted();
    // Byte 128 is the first of frame 1, which describes block 1; 3 * 128 does the same for block
    // 3. The check bytes of both frames are left unadjusted, and the import takes the image as it
    // is.
    img[128] = 0x51; // block 1 in use
    img[3 * 128] = 0x52;
    EXPECT_EQ(memcard_import_raw(1, img.data()), 0);
    EXPECT_EQ(file_bytes(card(2)), img);
    Bytes out(kMemcardBytes);
    EXPECT_EQ(memcard_export_raw(1, out.data()), 0);
    EXPECT_EQ(out, img);
    EXPECT_EQ(memcard_export_raw(2, out.data()), -1);
    EXPECT_EQ(memcard_import_raw(0, nullptr), -1);

    MemcardSummary sum{};
    memcard_summary_path(card(2).c_str(), &sum);
    EXPECT_EQ(sum.used_blocks, 2u);
    // used[] counts from 0, so used[0] is block 1 and used[2] is block 3.
    EXPECT_EQ(sum.used[0], 1);
    EXPECT_EQ(sum.used[1], 0);
    EXPECT_EQ(sum.used[2], 1);
    MemcardSummary none{};
    // A missing file is an answer and not an error: the call succeeds and opened stays 0. Only the
    // null result pointer below gives -1.
    EXPECT_EQ(memcard_summary_path((dir_ / "absent.mcd").c_str(), &none), 0);
    EXPECT_EQ(none.opened, 0u);
    EXPECT_EQ(none.total_blocks, 15u);
    EXPECT_EQ(memcard_summary_path("x", nullptr), -1);

    Bytes part(300);
    // The length is cut at the end of the image: 300 bytes asked for, 100 left. Starting exactly
    // at the end gives 0.
    EXPECT_EQ(memcard_debug_read_buffer(1, kMemcardBytes - 100, 300, part.data()), 100u);
    EXPECT_EQ(memcard_debug_read_buffer(1, kMemcardBytes, 1, part.data()), 0u);
}

// The codec functions are plain function pointers without a context argument, so their calls are
// counted in globals.
int s_loads, s_saves;
int codec_load(uint32_t, const uint8_t*, const uint8_t*, uint32_t len)
{
    ++s_loads;
    // Accepts an extension of exactly four bytes; a card without one arrives with length 0 and is
    // rejected.
    return len == 4 ? 0 : -1;
}
int codec_save(uint32_t, const uint8_t*, uint8_t* out, uint32_t)
{
    ++s_saves;
    // Different from the 1, 2, 3, 4 the test puts in the file, so the tail shows whether it was
    // kept or written by the codec. The return value is the number of bytes written.
    for (int i = 0; i < 4; ++i) out[i] = (uint8_t)(0xE0 + i);
    return 4;
}

TEST_F(MemcardFiles, CodecWritesTheExtensionAndGuardsCardsLoadedBeforeIt)
{
    Bytes with_tail = formatted();
    with_tail.insert(with_tail.end(), {1, 2, 3, 4});
    put_file(card(1), with_tail);
    ASSERT_EQ(memcard_init(dir_.str().c_str()), 2);
    // The order matters: the card was loaded without the codec seeing its extension, so saving
    // through the codec now could lose those four bytes.
    memcard_set_extension_codec(codec_load, codec_save);
    EXPECT_EQ(memcard_extension_codec_active(), 1);
    EXPECT_EQ(guest_write(0, 5, sector_of(5)), -2) << "loaded before the codec: not overwritten";
    EXPECT_EQ(file_bytes(card(1)), with_tail);

    s_loads = s_saves = 0;
    // Reloading hands each card's extension to the codec. Card 1 is accepted and becomes writable
    // again; card 2 has none and is rejected, but it still counts as the second load.
    memcard_reload_bound();
    EXPECT_EQ(s_loads, 2);
    EXPECT_EQ(guest_write(0, 5, sector_of(5)), 0);
    EXPECT_EQ(s_saves, 1);
    const Bytes f = file_bytes(card(1));
    ASSERT_EQ(f.size(), kMemcardBytes + 4);
    EXPECT_EQ(Bytes(f.end() - 4, f.end()), (Bytes{0xE0, 0xE1, 0xE2, 0xE3}));
    EXPECT_EQ(guest_write(1, 5, sector_of(5)), -2) << "the codec rejected card 2 (no extension)";
    // One function alone does not make a codec; both are needed for it to be active.
    memcard_set_extension_codec(nullptr, codec_save);
    EXPECT_EQ(memcard_extension_codec_active(), 0);
}

TEST_F(MemcardFiles, FolderCreationHandlesTrailingAndMixedSeparators)
{
    // The backslash has to count as a separator. Otherwise a single folder named "a\b" would
    // appear and the check for "a" would fail.
    const std::string deep = dir_.str() + "/a\\b/c//";
    EXPECT_EQ(memcard_ensure_dir(deep.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "a"));
    EXPECT_EQ(memcard_ensure_dir(deep.c_str()), 0) << "existing folders are no error";
    put_file(dir_ / "file", {1});
    EXPECT_EQ(memcard_ensure_dir((dir_ / "file").c_str()), -1);
    EXPECT_EQ(memcard_format_file((dir_ / "fresh.mcd").c_str()), 0);
    EXPECT_EQ(file_bytes(dir_ / "fresh.mcd"), formatted());
    EXPECT_EQ(memcard_format_file(""), -1);
}

TEST(MemcardImage, FileShapes)
{
    // Starts at a value none of the calls should give, so the 0 below must have been stored by the
    // call.
    uint32_t ext = 99;
    EXPECT_EQ(memcard_file_shape(kMemcardBytes - 1, &ext), MemcardFileShape::short_file);
    EXPECT_EQ(memcard_file_shape(kMemcardBytes, &ext), MemcardFileShape::card);
    EXPECT_EQ(ext, 0u);
    // Both ends of the range are tried: 131072 trailing bytes are still a card, one more is too
    // long.
    EXPECT_EQ(memcard_file_shape(2 * kMemcardBytes, &ext), MemcardFileShape::card);
    EXPECT_EQ(ext, kMemcardBytes);
    EXPECT_EQ(memcard_file_shape(2 * kMemcardBytes + 1, &ext), MemcardFileShape::extension_long);
    Bytes img = formatted();
    // Turns the check byte from 0x0E into 0x0F and leaves the "MC" mark intact, so only the check
    // byte can cause the rejection.
    img[127] ^= 1;
    EXPECT_FALSE(memcard_image_formatted(img.data())) << "check byte must match";
}

}  // namespace
