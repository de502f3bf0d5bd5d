// The state blob writer: header, section order and sizes, the compression
// threshold, the CPU and CPU-timing sections, the VRAM mirror of raw saves,
// the game-start capture, and save -> change -> load -> save identity.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <vector>

#include "core/timers.h"
#include "devices/spu/spu.h"
#include "diagnostics/diag_neighbours.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_vram_dirty.h"
#include "core/psx_idle_skip.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "state/boot_state.h"
#include "state/boot_state_internal.h"
#include "state/state_install.h"
#include "state_test_util.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

using namespace statetest;

namespace {

// Saves a freshly prepared machine, splits the bytes into header and sections with the shared
// parse helper, and checks them against expected values. The second argument of save chooses a raw
// save over a compressing one. Two tests drive the section writer directly on a memory buffer. Raw
// saves use a VRAM mirror and row tracking that outlast a single save, so the order of saves in
// that test is part of it. The last test closes the circle by loading a save and saving again.
class StateBlob : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(ctx); }
    CPUState ctx;
};

// The order in the file is not numerical: 14 comes after 16, and 21 before 20. Ids 17 and 19 are
// absent because they are written only when mod memory or a cycle scale is in use.
const uint32_t kOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 14, 18, 21, 20};

TEST_F(StateBlob, HeaderNamesTheBuildAndSectionsFollowInTheFormatsOrder)
{
    const std::vector<uint8_t> bytes = save(ctx, false, 0x12345678u, 0x80010000u);
    Blob b;
    ASSERT_TRUE(parse(bytes, b));
    // Counting from 0, words 2 and 3 repeat the arguments of save, word 7 is the number of
    // sections, equal to the length of kOrder, and word 8 is derived from the mod memory layout.
    const uint32_t want[9] = {0x50535842u, 9, 0x12345678u, 0x80010000u, 0x1BF58ED4u, 34, 18, 19,
                              psx_mod_memory_layout_cookie() ^ 0xEFC26E8Eu};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b.header[i], want[i]) << "header word " << i;
    // The magic is stored low byte first, so 0x50535842 reads as BXSP in the file.
    EXPECT_EQ(memcmp(bytes.data(), "BXSP", 4), 0);
    EXPECT_EQ(ids(b), std::vector<uint32_t>(std::begin(kOrder), std::end(kOrder)));

    // Fixed sizes are written as numbers so that a changed layout fails here; sizes that depend on
    // the machine are asked from their modules. Section 8, for example, is 1024 * 512 pixels of
    // two bytes, 1048576.
    const struct {
        uint32_t id;
        size_t size;
    } sizes[] = {{1, 524}, {2, memory_get_ram_bytes()}, {3, 1024}, {4, 12}, {5, 48},
                 {6, 8},   {8, 1048576},                {10, spu_get_ram_bytes()}, {16, 4096},
                 {18, 4},  {20, 48},                    {7, gpu_snapshot_bytes()}, {9, spu_snapshot_bytes()}};
    for (const auto& s : sizes)
        EXPECT_EQ(find(b, s.id)->data.size(), s.size) << "section " << s.id;
}

TEST(StateBlobSections, ModMemoryAndCycleScaleAddTheirSections)
{
    // Mod memory and the cycle scale belong to the whole process, so a separate one keeps them
    // away from the other tests. The two extra sections raise the count from 19 to 21: 17 goes
    // straight after 3, and 19 goes last.
    EXPECT_IN_FRESH_PROCESS({
        CPUState ctx;
        fresh_machine(ctx);
        ASSERT_NE(psx_mod_memory_alloc(64, 4), 0u);
        psx_guest_cycle_scale_set(2);
        Blob b;
        ASSERT_TRUE(parse(save(ctx), b));
        EXPECT_EQ(b.header[7], 21u);
        const std::vector<uint32_t> want = {1, 2, 3, 17, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 14, 18, 21, 20, 19};
        EXPECT_EQ(ids(b), want);
        EXPECT_EQ(find(b, 17)->data.size(), psx_mod_memory_snapshot_bytes());
        EXPECT_EQ(find(b, 19)->data.size(), 12u);
        EXPECT_EQ(b.header[8], psx_mod_memory_layout_cookie() ^ 0xEFC26E8Eu);
        EXPECT_NE(psx_mod_memory_layout_cookie(), 0u);
    });
}

TEST(StateBlobSink, SectionsFrom256BytesAreCompressedUnlessTheSinkIsRaw)
{
    // 255 and 256 sit on either side of the threshold; the 4096-byte case shows that a raw sink
    // overrides it, and the empty case that a section without data is still written and read back.
    const struct {
        size_t size;
        int raw;
        uint32_t compressed;
    } cases[] = {{255, 0, 0}, {256, 0, 1}, {4096, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> data(c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (uint8_t)(i * 7);
        // The writer starts without a buffer and allocates one when it is first written to;
        // whoever owns the writer frees data.
        BsWriter w{nullptr, 0, 0, c.raw};
        ASSERT_TRUE(boot_state::write_section(&w, 5, data.data(), data.size()));
        std::vector<uint8_t> out(w.data, w.data + w.used);
        free(w.data);
        EXPECT_EQ(u32_at(out, 0), 5u);
        EXPECT_EQ(u32_at(out, 4), c.compressed);
        Blob b{{0x50535842u, 9, 0, 0, 0, 0, 0, 1, 0}, {}};
        // parse expects a whole state, so a 36-byte header is put in front, zero but for the
        // section count of 1 in word 7, at byte 28.
        std::vector<uint8_t> whole(36);
        put_u32(whole, 28, 1);
        whole.insert(whole.end(), out.begin(), out.end());
        ASSERT_TRUE(parse(whole, b));
        EXPECT_EQ(b.sections[0].data, data);
        if (c.compressed)
            EXPECT_EQ(u32_at(out, 16), c.size) << "raw length ahead of the stream";
    }
}

TEST(StateBlobSink, MemoryBufferGrowsFrom256KiBByDoubling)
{
    BsWriter w{nullptr, 0, 0, 1};
    std::vector<uint8_t> chunk(200 * 1024, 1);
    ASSERT_TRUE(bs_writer_put(&w, chunk.data(), chunk.size()));
    EXPECT_EQ(w.capacity, 256u * 1024u);
    ASSERT_TRUE(bs_writer_put(&w, chunk.data(), chunk.size()));
    EXPECT_EQ(w.capacity, 512u * 1024u);
    std::vector<uint8_t> big(3u << 20, 2);
    // The 400 KiB already held plus 3 MiB make 3472 KiB. One doubling from 512 KiB is not enough,
    // so the capacity goes on through 1 and 2 MiB to 4 MiB within a single put.
    ASSERT_TRUE(bs_writer_put(&w, big.data(), big.size()));
    EXPECT_EQ(w.capacity, 4u << 20);
    EXPECT_EQ(w.used, 400u * 1024u + (3u << 20));
    free(w.data);
}

TEST_F(StateBlob, LzcrIsWrittenFromLzcsWhateverTheCpuHolds)
{
    // LZCR counts the leading bits equal to the sign bit: 0x00FFFFFF starts with eight zeros and
    // 0xFF7FFFFF with eight ones, so both give 8, while all zeros or all ones give 32.
    const struct {
        uint32_t lzcs, lzcr;
    } cases[] = {{1, 31}, {0x80000000u, 1}, {0, 32}, {0xFFFFFFFFu, 32}, {0x00FFFFFFu, 8}, {0xFF7FFFFFu, 8}};
    for (const auto& c : cases) {
        ctx.gte_data[30] = c.lzcs;
        // A value that no count can produce, so a save that merely copied the register would be
        // noticed.
        ctx.gte_data[31] = 0xDEADu;
        Blob b;
        ASSERT_TRUE(parse(save(ctx, true), b));
        // gte_data starts after 35 + 32 words of the CPU section, which puts register 31 at word
        // 98, byte 392.
        EXPECT_EQ(u32_at(find(b, 1)->data, 4 * (35 + 32 + 31)), c.lzcr) << std::hex << c.lzcs;
        EXPECT_EQ(u32_at(find(b, 1)->data, 4 * (35 + 32 + 30)), c.lzcs);
    }
}

TEST_F(StateBlob, CpuTimingStoresRemainingCyclesAndTheLoadSlotsVerbatim)
{
    psx_cycle_count = 10000;
    ctx.gte_ready_cycle = 9000; // in the past
    ctx.muldiv_ready_cycle = 10250;
    for (int i = 0; i < 33; ++i)
        ctx.load_stall[i] = (uint8_t)i;
    ctx.load_stall_slot = 3;
    ctx.last_load_reg = 7;
    ctx.pending_load_reg = 0x20;
    ctx.pending_load_delay = 0x01020304u;
    Blob b;
    ASSERT_TRUE(parse(save(ctx, true), b));
    const std::vector<uint8_t>& t = find(b, 20)->data;
    // The clock is read from the same save and not taken as the 10000 set above, so the expected
    // difference refers to the moment the state was written. At exactly 10000 the remainder would
    // be 250.
    const uint64_t now = u32_at(find(b, 6)->data, 0);
    // A ready cycle in the past is stored as 0; a plain unsigned subtraction would wrap to a huge
    // wait.
    EXPECT_EQ(u32_at(t, 0), 0u);
    EXPECT_EQ(u32_at(t, 4), (uint32_t)(10250 - now));
    // The 33 load-stall bytes fill offsets 8 to 40, three single bytes follow at 41 to 43, and the
    // last word at 44 completes the 48 bytes.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(t[8 + i], i);
    EXPECT_EQ(t[41], 3);
    EXPECT_EQ(t[42], 7);
    EXPECT_EQ(t[43], 0x20);
    EXPECT_EQ(u32_at(t, 44), 0x01020304u);
}

TEST_F(StateBlob, RawSavesRefreshTheVramMirrorFromDirtyRowsOnly)
{
    gpu_vram_dirty_set_tracking(1);
    gpu_vram_dirty_mark_rows(10, 3);
    // Read before the save, because a raw save uses up the dirty rows: the second save below
    // reports 0.
    const int dirty = gpu_vram_dirty_row_count();
    save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), (uint32_t)dirty);
    EXPECT_EQ(boot_state_last_vram_incremental(), 0) << "first raw save copies everything";

    save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), 0u);
    EXPECT_EQ(boot_state_last_vram_incremental(), 1);

    // A row changed and marked reaches the mirror; one changed unmarked does not.
    gpu_get_vram()[40 * 1024 + 5] = 0x1234;
    gpu_vram_dirty_mark_rows(40, 1);
    // Writing through the pointer does not mark the row, so the next save keeps the mirror's old 0
    // for row 41.
    gpu_get_vram()[41 * 1024 + 5] = 0x4321;
    Blob b;
    ASSERT_TRUE(parse(save(ctx, true), b));
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), 1u);
    EXPECT_EQ(boot_state_last_vram_incremental(), 1);
    const uint16_t* v = reinterpret_cast<const uint16_t*>(find(b, 8)->data.data());
    EXPECT_EQ(v[40 * 1024 + 5], 0x1234);
    EXPECT_EQ(v[41 * 1024 + 5], 0);

    // Without tracking the back end is read whole and the mirror left alone.
    gpu_vram_dirty_set_tracking(0);
    ASSERT_TRUE(parse(save(ctx, true), b));
    // 512 is the full height of VRAM, reported when there is no tracking to narrow it down.
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), 512u);
    EXPECT_EQ(boot_state_last_vram_incremental(), 0);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(find(b, 8)->data.data())[41 * 1024 + 5], 0x4321);
    gpu_vram_dirty_set_tracking(1);
    // With no row left marked, the next raw save returns the mirror exactly as the earlier tracked
    // save left it.
    gpu_vram_dirty_clear();
    ASSERT_TRUE(parse(save(ctx, true), b));
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(find(b, 8)->data.data())[41 * 1024 + 5], 0)
        << "the mirror was not touched by the untracked save";

    // A compressing save always reads the whole of VRAM.
    ASSERT_TRUE(parse(save(ctx, false), b));
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(find(b, 8)->data.data())[41 * 1024 + 5], 0x4321);
    gpu_vram_dirty_set_tracking(0);
}

TEST_F(StateBlob, CaptureIsTakenOnceWhenTheGameStarts)
{
    psxtest::TempDir dir("state");
    const std::string bad = dir.str("missing/boot.pst");
    state_install();
    boot_state_set_capture(bad.c_str(), 1, 2);
    diag_nb_boot_state_capture(&ctx);
    EXPECT_FALSE(std::filesystem::exists(bad));
    // The folder now exists, so a second attempt could succeed. That the file still does not
    // appear shows the capture is no longer armed, and not that writing failed again.
    std::filesystem::create_directory(dir / "missing");
    diag_nb_boot_state_capture(&ctx);
    EXPECT_FALSE(std::filesystem::exists(bad)) << "the failed capture disarmed";

    const std::string good = dir.str("boot.pst");
    boot_state_set_capture(good.c_str(), 1, 2);
    diag_nb_boot_state_capture(&ctx);
    const std::vector<uint8_t> first = read_file(good);
    ASSERT_GT(first.size(), 36u);
    // The capture carries the BIOS value 1 and entry address 2 given when it was armed.
    EXPECT_EQ(boot_state_check_buffer(first.data(), first.size(), 1, 2, nullptr, 0), 1);
    // Changing a register makes a second capture differ from the first, so equal bytes prove that
    // none was taken.
    ctx.gpr[4] = 99;
    diag_nb_boot_state_capture(&ctx);
    EXPECT_EQ(read_file(good), first) << "taken once";
}

// Every area of the machine changed after a save; loading the save and saving
// again gives the first bytes back, compressed and raw.
TEST_F(StateBlob, SaveChangeLoadSaveGivesTheSameBytes)
{
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "compressed");
        fresh_machine(ctx);
        for (int i = 1; i < 32; ++i)
            ctx.gpr[i] = 0x1000u * i + 3;
        ctx.pc = 0x80012340u;
        memory_get_ram_ptr()[0x1234] = 0x56;
        memory_get_scratchpad_ptr()[12] = 0x9A;
        gpu_get_vram()[1000] = 0x7FFF;
        spu_get_ram_ptr()[0x3000] = 0x11;
        // This address is the target register of timer 0.
        timers_write(0x1F801108u, 0x1234);
        psx_cycle_count += 12345;
        // Comes after the last change and before both the save and the fingerprint, so that the
        // two describe the same machine.
        settle(ctx);
        const std::vector<uint8_t> a = save(ctx, raw);
        const std::string print = fingerprint(ctx);

        for (int i = 1; i < 32; ++i)
            ctx.gpr[i] = ~ctx.gpr[i];
        ctx.pc = 0x80020000u;
        ctx.gte_ctrl[5] = 77;
        memory_get_ram_ptr()[0x1234] = 0;
        memory_get_ram_ptr()[0x1FFFF] = 1;
        memory_get_scratchpad_ptr()[12] = 0;
        gpu_get_vram()[1000] = 0;
        gpu_write_gp1(0x08000001u);
        spu_get_ram_ptr()[0x3000] = 0;
        timers_write(0x1F801108u, 0x4321);
        psx_cycle_count += 999;
        i_mask = 0x5;
        // Makes sure the changes show in the fingerprint; otherwise a load that did nothing could
        // pass the checks below.
        ASSERT_NE(fingerprint(ctx), print);

        ASSERT_EQ(boot_state_load_buffer(a.data(), a.size(), 0xB105u, 0x80010000u, &ctx), 1);
        EXPECT_EQ(fingerprint(ctx), print);
        // Comparing the bytes is stricter than the fingerprint alone, as it covers whatever the
        // save itself records.
        EXPECT_EQ(save(ctx, raw), a);
    }
}

} // namespace
