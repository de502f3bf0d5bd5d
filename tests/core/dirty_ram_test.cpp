// Code-RAM tracking: dirty pages from stores and marks, the text image with
// its modified/diverged bits and blessing, kernel blessing against the ROM
// with patch ranges, and the overlay watch.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <vector>

#include "memory_test_fakes.h"
#include "psx_memory.h"
#include "config/psx_switches.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_fast.h"
#include "core/store_fast.h"
#include "overlay/overlay_services.h"

namespace {

// Fixture for the tracker tests: each one starts from a fresh fake boot with both interpreter
// switches absent from the environment, so a page counts as dirty only through the default layout
// or what the test itself does.
class DirtyRam : public ::testing::Test {
protected:
    void SetUp() override {
        fake_boot(false);
        unsetenv("PSX_FORCE_INTERP");
        unsetenv("PSX_SHELLWIN_INTERP");
    }
};

// The layout alone decides the first group of answers, before any store. 0x80298000 reduces to
// 0x98000 within 2 MiB and so meets the floor, while 0x80898000 has physical address 0x898000,
// past the 8 MiB that mirrors RAM.
TEST_F(DirtyRam, DefaultLayoutAndStoresIntoLowRam) {
    EXPECT_EQ(dirty_ram_is_dirty(0x80098000u), 1) << "first page at the overlay floor";
    EXPECT_EQ(dirty_ram_is_dirty(0x801FF000u), 1) << "last RAM page";
    EXPECT_EQ(dirty_ram_is_dirty(0x80010000u), 0) << "text start";
    EXPECT_EQ(dirty_ram_is_dirty(0x80000000u), 0);
    EXPECT_EQ(dirty_ram_is_dirty(0x1F800000u), 0) << "scratchpad is not RAM";
    EXPECT_EQ(dirty_ram_is_dirty(0x80298000u), 1) << "mirrors count as RAM";
    EXPECT_EQ(dirty_ram_is_dirty(0x80898000u), 0) << "the GPU-DMA window is not RAM";

    // The generation moves when a page goes from clean to dirty, not with each store. The write at
    // 0x10 dirties page 0, so the later one at 0xFF0 in the same page leaves the counter alone.
    const uint32_t gen = g_dirty_ram_code_gen;
    psx_write_byte(0x80000010u, 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x80000000u), 1);
    EXPECT_EQ(dirty_ram_get_bitmap() & 1u, 1u);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    psx_write_word(0x80000FF0u, 1);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1) << "already dirty";
    psx_write_word(0x80020000u, 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x80020000u), 0) << "stores above 64 KiB do not mark";

    // Moving the bound up to 0x20000 makes page 0x1F dirty by layout, with no store into it. The
    // page at the bound itself stays clean.
    g_text_image_lo = 0x20000;
    EXPECT_EQ(dirty_ram_is_dirty(0x8001F000u), 1) << "below the text image";
    EXPECT_EQ(dirty_ram_is_dirty(0x80020000u), 0);
}

TEST_F(DirtyRam, MarkRangeClipsToRamAndBumpsTheGenerationOnce) {
    const uint32_t gen = g_dirty_ram_code_gen;
    // The range would end at 0x202000, so it is cut at 0x200000 and leaves just page 0x1FF: bit 31
    // of word 15. Sixteen words of 32 bits cover the 512 pages of 2 MiB.
    dirty_ram_mark_executable_range(0x1FF000u, 0x3000u);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    EXPECT_EQ(dirty_ram_get_bitmap_word(0x1FF >> 5), 1u << (0x1FF & 31));
    EXPECT_EQ(dirty_ram_get_bitmap_word_count(), 16u);
    // The loop runs well past the 16 valid words on purpose: reading a word beyond the count must
    // give 0.
    for (uint32_t i = 0; i < 64; ++i)
        if (i != (0x1FF >> 5)) EXPECT_EQ(dirty_ram_get_bitmap_word(i), 0u) << i;

    // A range that marks nothing must not move the generation, or verdicts kept against it would
    // be dropped for no reason.
    dirty_ram_mark_executable_range(0x200000u, 16);  // not below the RAM size
    dirty_ram_mark_executable_range(0x40000u, 0);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);

    // 0x40FF0 + 0x20 ends at 0x41010, so 32 bytes dirty both page 0x40 and page 0x41.
    dirty_ram_mark_executable_range(0x40FF0u, 0x20);  // crosses a page boundary
    EXPECT_EQ(dirty_ram_is_dirty(0x40000u), 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x41000u), 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x42000u), 0);
    // Start plus length wraps in 32 bits to 0x1FFFEF, below the start. The marking has to stay
    // inside the bitmap all the same.
    dirty_ram_mark_executable_range(0x1FFFF0u, 0xFFFFFFFFu);  // overflowing end
    EXPECT_EQ(dirty_ram_get_bitmap_word(64), 0u);

    // Clearing the baseline removes marks such as page 0x40. Page 0x1FF still reads dirty because
    // the layout rule covers it whatever its bit holds.
    dirty_ram_clear_image_baseline();
    EXPECT_EQ(dirty_ram_is_dirty(0x40000u), 0);
    EXPECT_EQ(dirty_ram_is_dirty(0x1FF000u), 1) << "above the floor stays";
}

// A restored bitmap replaces the set as one change of generation, and surplus input words are
// dropped: of the 20 given here, 16 can be used. Bit 4 of word 2 is page 2 * 32 + 4 = 68, or 0x44.
TEST_F(DirtyRam, BitmapRestoreAndBootReset) {
    uint32_t words[20] = {};
    words[2] = 0x10u;  // page 0x44
    words[17] = 0xFFu;  // beyond the 2 MiB word count
    const uint32_t gen = g_dirty_ram_code_gen;
    dirty_ram_set_bitmap_words(words, 20);
    EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);
    EXPECT_EQ(dirty_ram_is_dirty(0x44000u), 1);
    EXPECT_EQ(dirty_ram_get_bitmap_word(17), 0u);

    // Page 96 is bit 0 of word 3 in the page bitmap. The PC bitmap has 32 words a page, so its
    // word 100 belongs to page 3, which was not marked: the boot reset has to clear the arrays
    // whole, not just the slices of marked pages.
    dirty_ram_exec_page_mark(3 * 32);
    g_dirty_ram_exec_pc_bitmap[100] = 1;
    g_dirty_ram_dispatch_seg_bitmap[2 * 65536 + 5] = 1;
    dirty_ram_reset_for_boot();
    EXPECT_EQ(dirty_ram_get_bitmap_word(2), 0u);
    EXPECT_EQ(g_dirty_ram_exec_page_bitmap[3], 0u);
    EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[100], 0u);
    EXPECT_EQ(g_dirty_ram_dispatch_seg_bitmap[2 * 65536 + 5], 0u);
}

// A page's slice is 32 words of 32 bits, one bit for each of the 1,024 instruction words in 4 KiB.
// The segment bitmap repeats that layout in three planes of 65,536 words. A one-byte store must
// empty the page's slice in all of them, since stale bits would describe code that may have
// changed.
TEST_F(DirtyRam, StoresIntoExecutedPagesClearTheInterpreterSlices) {
    const uint32_t page = 0x45;
    dirty_ram_exec_page_mark(page);
    for (uint32_t i = 0; i < 32; ++i) {
        g_dirty_ram_exec_pc_bitmap[page * 32 + i] = 0xFFFFFFFFu;
        g_dirty_ram_dispatch_pc_bitmap[page * 32 + i] = 0xFFFFFFFFu;
        for (int plane = 0; plane < 3; ++plane) g_dirty_ram_dispatch_seg_bitmap[plane * 65536 + page * 32 + i] = 1;
    }
    g_dirty_ram_exec_pc_bitmap[(page + 1) * 32] = 7;  // next page's slice is untouched
    // Marking the page as executed also sets its byte in the store page map, which is what makes a
    // later store to it visible to the tracker.
    EXPECT_NE(g_dirty_ram_store_page_map[page], 0u);
    psx_write_byte(0x80045123u, 1);
    // Page 0x45 is bit 5 of word 2. The bit goes together with the slices, so the page counts as
    // executed again only after a new mark.
    EXPECT_EQ(g_dirty_ram_exec_page_bitmap[page >> 5] & (1u << (page & 31)), 0u);
    EXPECT_EQ(g_dirty_ram_store_page_map[page], 0u) << "the page map follows the bitmap";
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[page * 32 + i], 0u);
        EXPECT_EQ(g_dirty_ram_dispatch_pc_bitmap[page * 32 + i], 0u);
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(g_dirty_ram_dispatch_seg_bitmap[plane * 65536 + page * 32 + i], 0u);
    }
    EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[(page + 1) * 32], 7u);
}

// ---- text image ----
class TextImage : public DirtyRam {
protected:
    // The image covers [0x10000, 0x14000), which is pages 0x10 to 0x13. Their bits all sit in word
    // 0 of the modified and diverged bitmaps, so the tests read just that word.
    static constexpr uint32_t kLo = 0x10000;
    static constexpr uint32_t kSize = 0x4000;
    // The tracker keeps using this buffer after registration, and blessing writes into it, so it
    // must stay allocated and must not be resized while a test runs.
    std::vector<uint8_t> image;
    // RAM receives the same bytes before the image is registered, so every page starts out
    // matching. The base set-up comes first because it boots the memory that the copy goes into.
    void SetUp() override {
        DirtyRam::SetUp();
        image.resize(kSize);
        // The factor 13 is odd, so the values go through all 256 bytes before repeating and
        // neighbouring bytes differ. A comparison that is off by one byte would therefore show.
        for (uint32_t i = 0; i < kSize; ++i) image[i] = (uint8_t)(i * 13 + 7);
        memcpy(memory_get_ram_ptr() + kLo, image.data(), kSize);
        dirty_ram_register_text_image(kLo, image.data(), kSize);
    }
    static PsxCodeRange range(uint32_t a, uint32_t n) { return PsxCodeRange{a, n}; }
};

// A start at the RAM size, a null image and a zero length are each ignored, and none of them may
// unseat the image already registered.
TEST_F(TextImage, RegistrationIgnoresBadArguments) {
    EXPECT_EQ(dirty_ram_text_image_registered(), 1);
    std::vector<uint8_t> other(16);
    dirty_ram_register_text_image(0x200000u, other.data(), 16);
    dirty_ram_register_text_image(0x20000u, nullptr, 16);
    dirty_ram_register_text_image(0x20000u, other.data(), 0);
    PsxCodeRange r = range(0x80010000u, 16);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&r, 1), 1) << "the first registration still holds";
}

TEST_F(TextImage, SameValueStoresLeaveTheModifiedBitClear) {
    uint32_t word = 0;
    memcpy(&word, image.data() + 0x100, 4);
    psx_write_word(0x80010100u, word);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 0u);

    // The first store that changes a byte sets the bit of page 0x10. Putting the old word back
    // does not clear it: the bit says the page needs comparing, not that it differs now.
    psx_write_word(0x80010100u, ~word);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 1u << 0x10);
    EXPECT_EQ(dirty_ram_text_native_ok(0x10100u), 0);
    psx_write_word(0x80010100u, word);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 1u << 0x10) << "modified stays set";
}

// The range check compares live bytes on modified pages each time, so its verdict can return to 1.
// That sets it apart from the single-address check, whose refusal sticks to the page.
TEST_F(TextImage, RangeCheckComparesModifiedPagesAndRecordsTheMismatch) {
    PsxCodeRange r = range(0x80010100u, 0x80);
    uint32_t word = 0;
    memcpy(&word, image.data() + 0x120, 4);
    // The mask flips the second byte of a little-endian word at 0x10120, so the first mismatch is
    // at 0x10121. There the image holds 0xB4 (289 * 13 + 7, low byte) and RAM holds 0x4B.
    psx_write_word(0x80010120u, word ^ 0x0000FF00u);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&r, 1), 0);
    uint64_t count = 0;
    PsxTextMismatch last{};
    dirty_ram_text_exact_mismatch_stats(&count, &last);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(last.range_lo, 0x10100u);
    EXPECT_EQ(last.range_len, 0x80u);
    EXPECT_EQ(last.mismatch_addr, 0x10121u);
    EXPECT_EQ(last.ref, image[0x121]);
    EXPECT_EQ(last.live, (uint8_t)(image[0x121] ^ 0xFF));
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(0), 0u) << "the range check never marks diverged";

    // Page 0x10 still has its modified bit here. The answer is 1 because the bytes compare equal
    // again.
    psx_write_word(0x80010120u, word);  // back to the image bytes
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&r, 1), 1);
    PsxCodeRange other_page = range(0x80011000u, 0x40);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&other_page, 1), 1);
}

TEST_F(TextImage, RangeCheckRefusesBadRanges) {
    const uint64_t blocked = dirty_ram_text_native_blocked();
    PsxCodeRange zero = range(0x80010000u, 0);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&zero, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_blocked(), blocked + 1);
    // One range starts 0x10 bytes before the image and the other ends at 0x14010, 0x10 bytes after
    // it. Overlapping the image in part is not enough, because the rest has no reference to
    // compare with.
    PsxCodeRange below = range(0x8000FFF0u, 0x20);
    PsxCodeRange past = range(0x80013FF0u, 0x20);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&below, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&past, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(nullptr, 1), 0);
    EXPECT_EQ(dirty_ram_text_native_blocked(), blocked + 3) << "a null list is not counted";
    // The second range ends exactly at 0x14000, the end of the image, which is still inside.
    PsxCodeRange two[2] = {range(0x80010000u, 0x10), range(0x80013FF0u, 0x10)};
    EXPECT_EQ(dirty_ram_text_native_ok_ranges_from(two, 2, 1), 1);
}

// Shows the sticky refusal: a failed single-address check marks the whole page diverged, and
// matching bytes alone do not lift that. Blessing does.
TEST_F(TextImage, DivergedPagesStayRefusedUntilBlessed) {
    psx_write_byte(0x80012010u, (uint8_t)~image[0x2010]);
    EXPECT_EQ(dirty_ram_text_native_ok(0x12000u), 0);
    EXPECT_EQ(dirty_ram_text_diverged_pages(), 1u);
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(0), 1u << 0x12);
    // Nothing near 0x12200 was changed. It is refused because page 0x12 was marked by the check
    // before.
    EXPECT_EQ(dirty_ram_text_native_ok(0x12200u), 0) << "the whole page is refused now";

    psx_write_byte(0x80012010u, image[0x2010]);  // restoring the bytes does not help
    EXPECT_EQ(dirty_ram_text_native_ok(0x12000u), 0);

    // a translator rewrites text and blesses its bytes as the new reference
    const uint8_t translated[4] = {1, 2, 3, 4};
    // This copy goes straight into RAM past the bus, so the tracker learns of it only through the
    // bless call. Blessing writes the bytes into the image as well and takes the page out of the
    // diverged set.
    memcpy(memory_get_ram_ptr() + 0x12010, translated, 4);
    dirty_ram_text_bless(0x12010u, translated, 4);
    EXPECT_EQ(image[0x2010], 1u);
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(0), 0u);
    EXPECT_EQ(dirty_ram_text_native_ok(0x12000u), 1);
    EXPECT_EQ(dirty_ram_text_native_ok(0x12010u), 1);
}

// Without reference bytes there is nothing to compare, so a clean page may run natively and a
// dirty one may not. 0x98000 is refused by the layout alone.
TEST_F(TextImage, OutsideTheImageTheDirtyTestDecides) {
    EXPECT_EQ(dirty_ram_text_native_ok(0x20000u), 1);
    EXPECT_EQ(dirty_ram_text_native_ok(0x98000u), 0);
    dirty_ram_mark_executable_range(0x20000u, 4);
    EXPECT_EQ(dirty_ram_text_native_ok(0x20000u), 0);
}

// Inside the image the dirty mark is no verdict by itself: the bytes decide, and they still match.
TEST_F(TextImage, DirtyPagesInsideTheImageAreComparedNotRefused) {
    dirty_ram_mark_executable_range(0x11000u, 0x100);  // e.g. DMA reloaded the same code
    EXPECT_EQ(dirty_ram_text_native_ok(0x11000u), 1);
    PsxCodeRange r = range(0x80011000u, 0x100);
    EXPECT_EQ(dirty_ram_text_native_ok_ranges(&r, 1), 1);
}

TEST_F(TextImage, ResyncAfterRestoreMarksChangedPagesModified) {
    psx_write_byte(0x80010010u, (uint8_t)~image[0x10]);
    EXPECT_EQ(dirty_ram_text_native_ok(0x10000u), 0);  // diverged
    // Both writes bypass the bus, as a state load does. Page 0x10 matches the image again while
    // its diverged bit is stale, and page 0x13 differs with no bit set.
    memory_get_ram_ptr()[0x10010] = image[0x10];        // a state load restores RAM
    memory_get_ram_ptr()[0x13004] ^= 0x5A;
    // The resync rebuilds both bitmaps from the bytes in RAM, so old verdicts do not outlive the
    // memory they were made for. Page 0x10 loses both bits and page 0x13 gains the modified one.
    overlay_watch_invalidate_after_ram_restore();
    EXPECT_EQ(dirty_ram_text_diverged_bitmap_word(0), 0u);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0), 1u << 0x13);
    EXPECT_EQ(dirty_ram_text_native_ok(0x10000u), 1);
    EXPECT_EQ(dirty_ram_text_native_ok(0x13000u), 0);
    EXPECT_EQ(fake::overlay_resyncs, 1u);
}

// The inline epoch that the dispatch path keeps its verdicts by moves with
// every input of a verdict taken without a RAM compare, and answers as the
// function does.
TEST_F(TextImage, TheInlineEpochMovesWithEveryVerdictInput) {
    struct Case {
        const char* name;
        std::function<void()> event;
    };
    // Three of the inputs are plain globals that the events change directly. The cases run on top
    // of one another in order, so the old values go back after the loop; a failed EXPECT does not
    // end the test, so that part is still reached.
    uint32_t saved_floor = g_overlay_region_floor, saved_lo = g_text_image_lo, saved_mask = g_psx_ram_mask;
    const Case cases[] = {
        {"a store into the low 64 KiB", [] { psx_write_word(0x8000u, 1); }},
        {"a page marked executable", [] { dirty_ram_mark_executable_range(0x40000u, 4); }},
        {"a text store that differs from the image", [] { psx_write_word(0x10010u, 0xDEADBEEFu); }},
        {"the image registered again", [this] { dirty_ram_register_text_image(kLo, image.data(), kSize); }},
        {"a switch stored", [] { psx_switch_set(PSX_SW_SHELLWIN_INTERP, "0"); }},
        {"the overlay floor moved", [] { g_overlay_region_floor -= 0x1000u; }},
        {"the text image bound moved", [] { g_text_image_lo += 0x1000u; }},
        {"the RAM mask changed", [] { g_psx_ram_mask = 0x7FFFFFu; }},
        {"the dirty set replaced", [] { dirty_ram_set_bitmap_words(nullptr, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value must be stable as long as nothing happens, or kept verdicts would be thrown
        // away on each dispatch. It must also differ after every event, or a stale verdict would
        // be reused.
        const uint32_t before = dirty_ram_native_epoch_now();
        EXPECT_EQ(before, dirty_ram_native_epoch());
        EXPECT_EQ(dirty_ram_native_epoch_now(), before) << "nothing changed";
        c.event();
        const uint32_t after = dirty_ram_native_epoch_now();
        EXPECT_NE(after, before);
        EXPECT_EQ(dirty_ram_native_epoch(), after);
    }
    g_overlay_region_floor = saved_floor;
    g_text_image_lo = saved_lo;
    g_psx_ram_mask = saved_mask;
    psx_switch_set(PSX_SW_SHELLWIN_INTERP, nullptr);
}

// PSX_FORCE_INTERP and PSX_SHELLWIN_INTERP are cached per process.
TEST(DirtyRamEnv, ForceAndShellWindowInterpretation) {
    // In this style the child runs the test program anew instead of carrying on from a fork, so
    // values cached earlier in the parent do not reach it. The variable has to be set before each
    // scene starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("PSX_FORCE_INTERP", "1", 1);
    EXPECT_IN_FRESH_PROCESS({
        fake_boot(false);
        std::vector<uint8_t> img(0x100, 0);
        dirty_ram_register_text_image(0x10000u, img.data(), 0x100);
        PsxCodeRange r{0x10000u, 0x10};
        EXPECT_EQ(dirty_ram_is_dirty(0x10000u), 1);
        EXPECT_EQ(dirty_ram_is_dirty(0xF000u), 0);
        EXPECT_EQ(dirty_ram_text_native_ok(0x10000u), 0);
        EXPECT_EQ(dirty_ram_text_native_ok(0x100u), 1);
        EXPECT_EQ(dirty_ram_text_native_ok_ranges(&r, 1), 0);
        EXPECT_EQ(dirty_ram_text_native_blocked(), 0u);
    });
    // The first switch must go before the next scene, which is to show the shell window alone:
    // [0x30000, 0x5B000) reads dirty and the pages on either side do not.
    unsetenv("PSX_FORCE_INTERP");
    setenv("PSX_SHELLWIN_INTERP", "yes", 1);
    EXPECT_IN_FRESH_PROCESS({
        fake_boot(false);
        EXPECT_EQ(dirty_ram_is_dirty(0x30000u), 1);
        EXPECT_EQ(dirty_ram_is_dirty(0x5AFFFu), 1);
        EXPECT_EQ(dirty_ram_is_dirty(0x5B000u), 0);
        EXPECT_EQ(dirty_ram_is_dirty(0x2F000u), 0);
    });
    // The value 0 means off, just as if the variable were absent; being set is not enough.
    setenv("PSX_SHELLWIN_INTERP", "0", 1);
    EXPECT_IN_FRESH_PROCESS({
        fake_boot(false);
        EXPECT_EQ(dirty_ram_is_dirty(0x30000u), 0);
    });
    unsetenv("PSX_SHELLWIN_INTERP");
}

// ---- kernel blessing ----
struct Body {
    // The entry address need not be the start of the range, and several entries may share one
    // range: 0x540 and 0x548 both belong to [0x540, 0x6F8). A verdict is kept for each entry, so
    // such a pair is verified and revoked separately.
    uint32_t pc, lo, hi;
};
struct Range {
    uint32_t lo, hi;
};

// Kernel window [0x500, 0x4BA0) copied from ROM offset 0x1E4D4.
class KernelBless : public DirtyRam {
protected:
    // Both patch ranges lie within the body at 0x2700, so the other bodies must match the ROM byte
    // for byte.
    Body bodies[4] = {{0x540, 0x540, 0x6F8}, {0x548, 0x540, 0x6F8}, {0x2700, 0x2700, 0x2900}, {0x3000, 0x3000, 0x3100}};
    Range patches[2] = {{0x27B4, 0x27E4}, {0x281C, 0x282C}};
    void SetUp() override {
        DirtyRam::SetUp();
        unsetenv("PSX_KERNEL_BLESS");
        unsetenv("PSX_KERNEL_PATCH_RANGES");
        // RAM has to hold the ROM's bytes before the test asks about a body, since the comparison
        // is made on the first dispatch and its result is kept. The counters are sampled last,
        // once the reset is done.
        copy_kernel();
        fake::set_kernel(0x500, 0x4BA0, 0x1E4D4, bodies, 4, patches, 2);
        psx_kernel_bless_reset_for_boot();
        psx_kernel_bless_stats(base);
    }
    uint64_t base[8] = {};
    static void copy_kernel() {
        // Address 0x500 pairs with ROM offset 0x1E4D4 and the copy is 0x46A0 bytes long. The body
        // at 0x2700, for example, is compared with the ROM from 0x206D4.
        memcpy(memory_get_ram_ptr() + 0x500, memory_get_bios_rom_ptr() + 0x1E4D4, 0x4BA0 - 0x500);
    }
    // Counters (3, 4, 5, 7) run for the process: report them since SetUp.
    uint64_t stat(int i) {
        uint64_t s[8];
        psx_kernel_bless_stats(s);
        // As the tests use them, 0 is bodies known, 1 blessed now, 2 rejected now and 6 patch
        // ranges; these describe the present state and are read as they are. 3 is native hits, 4
        // comparisons, 5 revocations and 7 differences skipped.
        return (i == 3 || i == 4 || i == 5 || i == 7) ? s[i] - base[i] : s[i];
    }
};

TEST_F(KernelBless, AnUnchangedBodyIsVerifiedOnceThenRunsNatively) {
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(stat(4), 1u) << "one comparison";
    EXPECT_EQ(stat(3), 2u) << "two native hits";
    EXPECT_EQ(stat(1), 1u);
    EXPECT_EQ(stat(0), 4u);
    EXPECT_EQ(stat(6), 2u);
    // 0x544 lies inside the first body, but only listed entry addresses can be dispatched.
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x544), 0) << "not a body entry";
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x4BA0), 0) << "outside the window";
}

TEST_F(KernelBless, ChangedBodiesAreRejectedUntilAStoreRevokesThem) {
    // The changed byte is 0x10 into the body at 0x3000, so the entry address itself still matches;
    // the whole body is compared, not just its start.
    psx_host_write_byte(0x80003010u, (uint8_t)~memory_get_ram_ptr()[0x3010]);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 0);
    EXPECT_EQ(stat(2), 1u);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 0);
    EXPECT_EQ(stat(4), 2u) << "a rejected body is not compared again";

    // A direct copy raises no notice, so the kept rejection stands even though the bytes are right
    // again.
    copy_kernel();  // RAM back to the ROM copy, but nothing was told
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 0);
    // The store writes back the value already there. What counts is that a store touched the body,
    // which drops the rejection and lets the next dispatch compare afresh.
    psx_write_word(0x80003000u, memory_get_ram_ptr()[0x3000] | 0u);  // any store into the body revokes
    copy_kernel();
    EXPECT_EQ(stat(5), 1u) << "only the covering body was revoked";
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1) << "other bodies keep their blessing";
    EXPECT_EQ(stat(4), 2u);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 1);
}

TEST_F(KernelBless, StoresAndMarksRevokeBlessings) {
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x548), 1);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 1);
    // 0x600 falls in the range shared by entries 0x540 and 0x548, so one byte store revokes two
    // blessings and leaves the one at 0x3000.
    psx_write_byte(0x80000600u, memory_get_ram_ptr()[0x600]);  // same byte still revokes the covering bodies
    EXPECT_EQ(stat(5), 2u);
    EXPECT_EQ(stat(1), 1u);

    // [0x4000, 0x6000) touches no listed body, yet it overlaps the window, whose end is 0x4BA0. A
    // marked range is not matched against single bodies: the one blessing left goes too, making
    // three revocations.
    dirty_ram_mark_executable_range(0x4000u, 0x2000u);  // overlaps the window: every body
    EXPECT_EQ(stat(1), 0u);
    EXPECT_EQ(stat(5), 3u);

    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 1);
    psx_kernel_bless_note_range(0x10000u, 0x100u);  // outside the window
    EXPECT_EQ(stat(1), 1u);
    // The largest possible length must count as covering the window and not wrap into an empty
    // range.
    psx_kernel_bless_note_range(0x0u, 0xFFFFFFFFu);
    EXPECT_EQ(stat(1), 0u);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x3000), 1);
    // A restore replaces RAM without any stores, so every blessing has to be earned again.
    psx_kernel_bless_resync_after_restore();
    EXPECT_EQ(stat(1), 0u);
}

TEST_F(KernelBless, DifferencesInsidePatchRangesAreSkipped) {
    // Both bytes are changed directly in RAM, one inside each patch range. The body still passes,
    // and the two differences are counted as skipped.
    memory_get_ram_ptr()[0x27C0] ^= 0xFF;
    memory_get_ram_ptr()[0x2820] ^= 0xFF;
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x2700), 1);
    EXPECT_EQ(stat(7), 2u);
    // Only the end address of a range answers yes; its start does not.
    EXPECT_EQ(psx_kernel_patch_range_ends_at(0x27E4), 1);
    EXPECT_EQ(psx_kernel_patch_range_ends_at(0x27B4), 0);
}

TEST_F(KernelBless, BodiesOrWindowsOutsideTheImagesAreNeverRunNatively) {
    // The first body begins at 0x480, before the window's 0x500, and the second ends at 0x5000,
    // after its 0x4BA0. Either way part of the body has no ROM counterpart, so it is rejected.
    Body wild[2] = {{0x600, 0x480, 0x700}, {0x700, 0x4B00, 0x5000}};
    fake::set_kernel(0x500, 0x4BA0, 0x1E4D4, wild, 2, patches, 2);
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x600), 0) << "starts below the window";
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x700), 0) << "ends past the window";
    EXPECT_EQ(stat(2), 2u);

    Body far[1] = {{0x7FF000, 0x7FF000, 0x7FF100}};
    fake::set_kernel(0x7FF000, 0x801000, 0x0, far, 1, nullptr, 0);  // window runs past RAM
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x7FF000), 0);
    // The two comparisons are those counted for the bodies above, and the counter runs on across
    // the reset. The window past the end of RAM adds none.
    EXPECT_EQ(stat(4), 2u) << "no comparison was attempted";
}

TEST_F(KernelBless, BootResetRereadsTheBackend) {
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    // Start and end are equal, so no address is inside the window. The blessing given just before
    // must not survive the reset.
    fake::set_kernel(0x500, 0x500, 0x1E4D4, bodies, 4, patches, 2);  // empty window
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0);
    EXPECT_EQ(stat(1), 0u);

    std::vector<Body> many(4097, Body{0x540, 0x540, 0x6F8});
    // Each body gets its own entry address, counted up from 0x500, so 0x540 is index 64 and
    // present in both lists. Only the length of the list can make the answers differ.
    for (uint32_t i = 0; i < many.size(); ++i) many[i].pc = 0x500 + i;
    fake::set_kernel(0x500, 0x4BA0, 0x1E4D4, many.data(), 4097, patches, 2);
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0) << "more than 4,096 bodies disables blessing";
    fake::set_kernel(0x500, 0x4BA0, 0x1E4D4, many.data(), 4096, patches, 2);
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
}

TEST(KernelBlessEnv, SwitchesAndTheRomWindowCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The scene captures nothing, so the tables it uses need static storage.
    static Body body[1] = {{0x2700, 0x2700, 0x2900}};
    static Range patch[1] = {{0x27B4, 0x27E4}};
    auto scene = []() {
        fake_boot(false);
        memcpy(memory_get_ram_ptr() + 0x500, memory_get_bios_rom_ptr() + 0x1E4D4, 0x4BA0 - 0x500);
        memory_get_ram_ptr()[0x27C0] ^= 0xFF;
        fake::set_kernel(0x500, 0x4BA0, 0x1E4D4, body, 1, patch, 1);
        psx_kernel_bless_reset_for_boot();
        // The verdict leaves the child process as its exit code: 11 for runs natively, 22 for
        // refused.
        exit(psx_kernel_bless_dispatchable(0x2700) == 1 ? 11 : 22);
    };
    // The scene changes one byte inside the patch range. With patch ranges off, that byte counts
    // as a difference and the body is refused; with them on, it is skipped.
    setenv("PSX_KERNEL_PATCH_RANGES", "0", 1);
    EXPECT_EXIT(scene(), ::testing::ExitedWithCode(22), "");
    setenv("PSX_KERNEL_PATCH_RANGES", "1", 1);
    EXPECT_EXIT(scene(), ::testing::ExitedWithCode(11), "");
    // Patch ranges are still on here, so the refusal comes from blessing being switched off as a
    // whole.
    setenv("PSX_KERNEL_BLESS", "0", 1);
    EXPECT_EXIT(scene(), ::testing::ExitedWithCode(22), "");
    unsetenv("PSX_KERNEL_BLESS");
    unsetenv("PSX_KERNEL_PATCH_RANGES");

    // 0x7FFF0 + 0x46A0 is 0x84690, past the 0x80000 bytes of the ROM. Such a window ends the
    // process with a message instead of reading beyond the image.
    EXPECT_EXIT(([&]() {
                    fake_boot(false);
                    fake::set_kernel(0x500, 0x4BA0, 0x7FFF0, body, 1, patch, 1);
                    psx_kernel_bless_reset_for_boot();
                    (void)psx_kernel_bless_dispatchable(0x2700);
                }()),
                ::testing::ExitedWithCode(1), "FATAL: psx_bios_image kbless window \\[0x7FFF0,\\+0x46A0\\) exceeds the 524288-byte ROM");
}

// ---- overlay watch ----
TEST_F(DirtyRam, OverlayWatchCountsStoresIntoWatchedPages) {
    overlay_watch_set_range(0x60000u, 0x2000u);
    // Three stores, two of them watched: pages 0x60 and 0x61 are in the range, and 0x62000 is the
    // first address after it. The halfword at 0x61FFE is the last one still inside.
    psx_write_word(0x80060010u, 1);
    psx_write_half(0x80061FFEu, 1);
    psx_write_word(0x80062000u, 1);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x60000u, 0x1000u), 1u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x60000u, 0x3000u), 2u);
    EXPECT_EQ(fake::overlay_code_writes, 2u);
    const auto checks = fake::calls_of("overlay_write_check");
    ASSERT_EQ(checks.size(), 2u);
    // The check gets the address without its segment bits: 0x61FFE for a store to 0x80061FFE.
    EXPECT_EQ(checks[1].addr, 0x61FFEu);
    EXPECT_EQ(checks[1].value, 2u);

    // Watching goes by whole pages, so clearing a single byte unwatches all of page 0x61. The next
    // store there is not counted, but the generation it already has remains.
    overlay_watch_clear_range(0x61000u, 1);
    psx_write_word(0x80061000u, 1);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x60000u, 0x2000u), 2u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x60000u, 0), 0u);
    EXPECT_EQ(overlay_watch_pagegen_sum(0x200000u, 16), 0u);

    overlay_watch_invalidate_after_ram_restore();
    // Each of the 512 pages moves by one on top of the two stores counted before. The notice of a
    // code write goes out once for the whole restore, not once a page.
    EXPECT_EQ(overlay_watch_pagegen_sum(0x0u, 0x200000u), 2u + 512u) << "every page generation moves";
    EXPECT_EQ(fake::overlay_code_writes, 3u);
}

// The interpreter's page test and the translated bodies' (one byte of the
// map the tracker keeps of both bitmaps) agree on every address in the low
// 2 MiB; above it the bodies' turns every store away to the bus.
int page_plain(uint32_t address) {
    const int plain = psx_store_page_plain(address);
    // The mask tests address bits 21 to 28. 0x80280000 has bit 21 set, so the interpreter's test
    // may call it plain while the bodies' test still sends it to the bus.
    const int low = (address & 0x1FE00000u) == 0;
    EXPECT_EQ(psx_store_page_fast(address, 0), plain && low) << "the page map, at " << std::hex << address;
    return plain;
}

// Translated code lands a RAM store itself only where the tracker has
// nothing to see: the store watch holds the low 64 KiB, the watched game
// word's page, the text image and the overlay watch; executed pages count
// too. Where it lands, the RAM and the store count are the bus's.
TEST_F(DirtyRam, StoresLandOnlyWhereTheTrackerHasNothingToSee) {
    // Static, because the tracker holds on to the image beyond this call. It is all zeros, so a
    // store of 0 further down is a store of the image's own value.
    static uint8_t image[0x3000];
    dirty_ram_register_text_image(0x10000u, image, sizeof image);
    overlay_watch_set_range(0x50000u, 0x1000u);
    struct Case {
        uint32_t address;
        int plain;
    } cases[] = {
        {0x80000100u, 0}, {0x0000FFFCu, 0}, {0x80010000u, 0}, {0x00012FFCu, 0}, {0x80013000u, 1},
        {0x80079D44u, 0}, {0x8007A000u, 1}, {0xA0050010u, 0}, {0x80051000u, 1}, {0x80280000u, 1},
        {0x1F800010u, 0}, {0x1F801074u, 0}, {0xBFC00000u, 0}, {0xC0000100u, 0}, {0x00200100u, 0},
    };
    // The image ends at 0x13000 and the watched game word's page at 0x7A000, so both of those
    // addresses are plain. 0xA0050010 is refused because the watch goes by physical page,
    // whichever segment the store uses.
    for (const Case& c : cases) EXPECT_EQ(page_plain(c.address), c.plain) << std::hex << c.address;
    overlay_watch_clear_range(0x50000u, 0x1000u);
    EXPECT_EQ(page_plain(0x80050000u), 1) << "the watch cleared";
    dirty_ram_exec_page_mark(0x60);
    EXPECT_EQ(page_plain(0x80060000u), 0) << "an executed page";
    // The reset forgets executed pages, but the registered image and the low 64 KiB are part of
    // the set-up and have to be watched again in the rebuilt map.
    dirty_ram_reset_for_boot();
    EXPECT_EQ(page_plain(0x80060000u), 1);
    EXPECT_EQ(page_plain(0x80000100u), 0) << "low RAM stays watched after a boot reset";
    EXPECT_EQ(page_plain(0x80011000u), 0) << "so does the text image";
    psx_write_word(0x80011010u, 0);
    EXPECT_EQ(page_plain(0x80011000u), 0) << "a store of the image's own value marks nothing";
    // The modified bit stays set until a resync, so further stores to this page have nothing to
    // report and it turns plain. Page 0x12 is not modified yet and remains watched.
    psx_write_word(0x80011010u, 0x1234u);
    EXPECT_EQ(dirty_ram_text_modified_bitmap_word(0) >> 0x11 & 1u, 1u);
    EXPECT_EQ(page_plain(0x80011000u), 1) << "a modified text page has nothing left to mark";
    EXPECT_EQ(page_plain(0x80012000u), 0);
    // The copy bypasses the bus; the resync then finds the page equal to the image and clears its
    // modified bit, so the next differing store has to be seen again.
    memcpy(g_psx_ram + 0x11010u, image + 0x1010u, 4);
    dirty_ram_text_guard_resync_after_restore();
    EXPECT_EQ(page_plain(0x80011000u), 0) << "a restore that matches the image watches it again";

    const uint64_t count = g_guest_store_count;
    psx_write_word(0x80030000u, 0x11223344u);
    psx_write_half(0x80030004u, 0x5566u);
    psx_write_byte(0x80030006u, 0x77u);
    uint8_t bus[8];
    memcpy(bus, g_psx_ram + 0x30000u, sizeof bus);
    // The bytes are cleared first, so a match with the copy proves that the direct stores wrote
    // them. They use three different segments and values with extra high bits, which must be cut
    // to the width: 0xAB5566 lands as 0x5566.
    memset(g_psx_ram + 0x30000u, 0, sizeof bus);
    psx_store_land(0x80030000u, 0x11223344u, 4);
    psx_store_land(0x00030004u, 0xAB5566u, 2);
    psx_store_land(0xA0030006u, 0xCD77u, 1);
    EXPECT_EQ(memcmp(bus, g_psx_ram + 0x30000u, sizeof bus), 0);
    EXPECT_EQ(g_guest_store_count, count + 6);
}

// The translated bodies' form of the test: conservative where the bus
// decodes (KUSEG above 1 GiB, any bit of the I/O window, anything from
// 2 MiB up, mirrors too), misaligned by the width turned away, and both
// bitmaps read whatever page's word they sit in.
TEST_F(DirtyRam, BodyStoresLandOnlyAlignedInPagesNothingWatches) {
    // Page 0x50 has its bit in word 2 and page 0x1F3 in word 15, so reading just the first word of
    // either bitmap would fail here.
    overlay_watch_set_range(0x50000u, 0x1000u);
    dirty_ram_exec_page_mark(0x1F3);
    struct Case {
        // The second field is the store's width minus one, used as a mask. 0x80030012 has 2 in its
        // low bits, so it is refused for a word (mask 3) and lands as a halfword (mask 1).
        uint32_t address, align;
        int plain;
        uint32_t at; // where it lands in RAM
    } cases[] = {
        {0x80030010u, 3, 1, 0x30010u}, {0x80030012u, 3, 0, 0}, {0x80030012u, 1, 1, 0x30012u},
        {0x80030013u, 1, 0, 0},        {0x80030013u, 0, 1, 0x30013u}, {0xA0031FFCu, 3, 1, 0x31FFCu},
        {0x00230010u, 3, 0, 0},        {0x80000100u, 3, 0, 0},        {0x80050FFCu, 3, 0, 0},
        {0x801F3000u, 3, 0, 0},        {0x801F2FFCu, 3, 1, 0x1F2FFCu}, {0x801F4000u, 0, 1, 0x1F4000u},
        {0x40030010u, 3, 0, 0},        {0x1F800010u, 3, 0, 0},        {0x00830010u, 3, 0, 0},
        {0xC0000100u, 3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psx_store_page_fast(c.address, c.align), c.plain) << std::hex << c.address;
        if (!c.plain) continue;
        const uint64_t count = g_guest_store_count;
        memset(g_psx_ram + c.at, 0, 4);
        psx_store_land(c.address, 0xA1B2C3D4u, c.align + 1);
        // The low byte goes first, so a halfword leaves D4 C3. Only the bytes of the store's own
        // width are compared.
        EXPECT_EQ(memcmp(g_psx_ram + c.at, "\xD4\xC3\xB2\xA1", c.align + 1), 0) << std::hex << c.address;
        EXPECT_EQ(g_guest_store_count, count + 1);
    }
}

// Stores off one base tested once land only where every one of them would
// alone: one page, plain, the lowest aligned in RAM. Then they count as
// that many stores of the last one's PC.
TEST_F(DirtyRam, StoresTestedTogetherLandOnlyWhereEachWouldAlone) {
    overlay_watch_set_range(0x50000u, 0x1000u);
    struct Case {
        // The lowest and highest store addresses of the group; they may be equal when there is
        // just one place. Testing these two is enough only because both must lie in the same page.
        uint32_t lo, hi;
        int lands;
    } cases[] = {
        {0x80030010u, 0x80030034u, 1}, {0x00030FF8u, 0x00030FFCu, 1}, {0xA0031000u, 0xA0031000u, 1},
        {0x8004FFF8u, 0x80050000u, 0}, // the high one in a watched page above a plain one
        {0x80030FFCu, 0x80031000u, 0}, // two plain pages: not one test
        {0x80050000u, 0x80050008u, 0}, {0x8000FFF0u, 0x8000FFF8u, 0}, {0x80030012u, 0x80030016u, 0},
        {0x1F800010u, 0x1F800014u, 0}, {0x80200100u, 0x80200104u, 0},
    };
    for (const Case& c : cases) {
        // Zeroed for each case, so a refused group can be seen to leave the PC alone.
        g_debug_last_store_pc = 0;
        const uint64_t count = g_guest_store_count;
        // A group that lands returns the host pointer for its lowest address and counts three
        // stores at once. A refusal returns null and must change neither the count nor the PC, or
        // stores then made one by one would be counted twice.
        uint8_t* const p = psx_store_span_fast(c.lo, c.hi, 0x80012340u, 3u);
        EXPECT_EQ(p, c.lands ? g_psx_ram + (c.lo & g_psx_ram_mask) : nullptr) << std::hex << c.lo;
        EXPECT_EQ(g_guest_store_count - count, c.lands ? 3u : 0u) << std::hex << c.lo;
        EXPECT_EQ(g_debug_last_store_pc, c.lands ? 0x80012340u : 0u) << std::hex << c.lo;
    }
}

}  // namespace
