// Code-RAM tracking: dirty pages, the registered text image with its
// modified/diverged page bitmaps, and the overlay watch with per-page write
// generations. Kernel blessing lives in kernel_bless.cpp.
#include "core/dirty_ram.h"
#include "config/psx_switches.h"
#include "core/chain_armed.h"
#include "core/dirty_ram_fast.h"
#include "core/dirty_ram_internal.h"
#include "core/memory_deps.h"
#include "core/memory_internal.h"
#include "core/title.h"

extern "C" {
// Decides whether translated code may stand for what guest RAM holds, by marking pages as stores
// reach them and comparing RAM with a registered text image. Stores enter through
// dirty_ram_note_ram_store, which sets the dirty and modified marks, forgets the interpreter's
// bits and advances overlay generations. The text checks read those marks first and compare bytes
// only where a mark calls for it. The store watch and its byte map are derived from the other
// bitmaps, so a change to a source needs a rebuild or a sync after it. Changes that can alter a
// verdict bump a generation, and dirty_ram_native_epoch folds the generations and bounds into one
// number.
uint32_t g_text_image_lo = 0x10000;
uint32_t g_overlay_region_floor = PSX_TITLE_OVERLAY_REGION_FLOOR;
uint32_t g_dirty_ram_exec_pc_bitmap[DIRTY_RAM_EXEC_PC_WORDS];
uint32_t g_dirty_ram_dispatch_pc_bitmap[DIRTY_RAM_DISPATCH_WORDS];
uint32_t g_dirty_ram_dispatch_seg_bitmap[3 * DIRTY_RAM_DISPATCH_WORDS];
// the store watch: the low 64 KiB (pages 0-15) and the page of the watched
// game word at 0x79D44; no page executed yet
uint32_t g_dirty_ram_page_bitmaps[2][DIRTY_RAM_BITMAP_WORDS] = {{0x0000FFFFu, 0, 0, 1u << 25}};

// Recomputes each byte from both bitmaps, so a page stays flagged while either reason lasts. A
// range running past DIRTY_RAM_PAGES is cut there.
void dirty_ram_store_pages_sync(uint32_t first, uint32_t count)
{
    for (uint32_t page = first; page < first + count && page < DIRTY_RAM_PAGES; ++page)
        g_dirty_ram_store_page_map[page] =
            (uint8_t)(((g_dirty_ram_store_watch_bitmap[page >> 5] | g_dirty_ram_exec_page_bitmap[page >> 5]) >>
                       (page & 31u)) & 1u);
}
}

namespace {

// the map of the bitmaps' first value
const bool s_store_page_map_ready = (dirty_ram_store_pages_sync(0, DIRTY_RAM_PAGES), true);

} // namespace

namespace {

// Per-page state; a boot resets it by assigning a fresh record.
struct PageState {
    // Set when a store differs from the image, and kept even if the old value is written back. A
    // set bit therefore means "compare", not "differs".
    uint32_t text_modified_bitmap[DIRTY_RAM_BITMAP_WORDS]{};
    // Set when a compare in dirty_ram_text_native_ok fails; later calls refuse the page without
    // comparing until a bless, a registration, a restore or a boot clears it.
    uint32_t text_diverged_bitmap[DIRTY_RAM_BITMAP_WORDS]{};
    uint32_t overlay_watch_bitmap[DIRTY_RAM_BITMAP_WORDS]{};
    // Counts stores seen while the page is overlay-watched, and RAM restores. The count may wrap,
    // so only a change from an earlier reading means anything.
    uint32_t overlay_page_gen[DIRTY_RAM_PAGES]{};
    uint32_t g_text_diverged_pages{};
};
PageState pages;

// Pages a debugger watch holds in the store watch; a boot keeps them.
uint32_t debug_watch_bitmap[DIRTY_RAM_BITMAP_WORDS];
// Overlay-watched and debugger-watched pages: the one test a store makes
// before looking at either.
uint32_t observe_bitmap[DIRTY_RAM_BITMAP_WORDS];

// Borrowed from the caller of dirty_ram_register_text_image, and written by dirty_ram_text_bless,
// so the buffer must stay alive and writable. Its first byte stands for RAM offset text_ref_lo;
// text_ref_hi is exclusive.
uint8_t* text_ref_image;
uint32_t text_ref_lo, text_ref_hi;

uint64_t g_text_native_blocked;
uint64_t g_text_exact_mismatches;
PsxTextMismatch s_text_exact_last;

// Page 121, for example, is bit 121 & 31 = 25 of word 121 >> 5 = 3.
inline bool bit_get(const uint32_t* bm, uint32_t page) { return (bm[page >> 5] >> (page & 31)) & 1u; }
inline void bit_set(uint32_t* bm, uint32_t page) { bm[page >> 5] |= 1u << (page & 31); }
inline void bit_clear(uint32_t* bm, uint32_t page) { bm[page >> 5] &= ~(1u << (page & 31)); }

bool force_interp() { return psx_switch(PSX_SW_FORCE_INTERP) != 0; }

// Clips [addr, addr + len) to RAM; false when nothing is left.
bool clip_range(uint32_t addr, uint32_t len, uint32_t* first_page, uint32_t* last_page) {
    // The last page is inclusive: addr 0x1FFF with len 2 gives pages 1 and 2, with len 1 page 1
    // alone.
    if (len == 0 || addr >= g_psx_ram_size) return false;
    // Summed in 64 bits, because 0x1000 + 0xFFFFFFFF would wrap to 0xFFF and end before it starts.
    uint64_t end = (uint64_t)addr + len;
    if (end > g_psx_ram_size) end = g_psx_ram_size;
    *first_page = addr >> DIRTY_RAM_PAGE_SHIFT;
    *last_page = (uint32_t)((end - 1) >> DIRTY_RAM_PAGE_SHIFT);
    return true;
}

bool text_registered() { return text_ref_image != nullptr; }

// Pages whose RAM stores need the bus's whole path: the low 64 KiB, the
// watched game word's page, the overlay watch, and text-image pages until
// a store has marked them modified (the mark is all a store there does).
void store_watch_rebuild() {
    // Built afresh from every source, because one bit serves several reasons: clearing it for one
    // reason in place could drop a page that another still needs.
    uint32_t* w = g_dirty_ram_store_watch_bitmap;
    for (uint32_t i = 0; i < DIRTY_RAM_BITMAP_WORDS; ++i) {
        observe_bitmap[i] = pages.overlay_watch_bitmap[i] | debug_watch_bitmap[i];
        w[i] = observe_bitmap[i];
    }
    w[0] |= 0x0000FFFFu;
    bit_set(w, PSX_TITLE_WATCHED_WORD >> DIRTY_RAM_PAGE_SHIFT);
    if (text_registered() && text_ref_lo < text_ref_hi)
        for (uint32_t page = text_ref_lo >> DIRTY_RAM_PAGE_SHIFT; page <= (text_ref_hi - 1) >> DIRTY_RAM_PAGE_SHIFT &&
                                                                   page < DIRTY_RAM_PAGES;
             ++page)
            if (!bit_get(pages.text_modified_bitmap, page)) bit_set(w, page);
    // Translated stores test only the byte map, so a stale 0 there would let a store pass the
    // tracker unseen.
    dirty_ram_store_pages_sync(0, DIRTY_RAM_PAGES);
}

// A text page just marked modified leaves the watch unless it is watched
// for another reason.
void store_watch_text_modified(uint32_t page) {
    if (page < 16 || page == (PSX_TITLE_WATCHED_WORD >> DIRTY_RAM_PAGE_SHIFT) || bit_get(pages.overlay_watch_bitmap, page) ||
        bit_get(debug_watch_bitmap, page))
        return;
    bit_clear(g_dirty_ram_store_watch_bitmap, page);
    // Synced rather than set to 0, since the page may still be flagged as executed.
    dirty_ram_store_pages_sync(page, 1);
}

// A store into an overlay-watched or debugger-watched page (the old value
// still in RAM). Apart, so the everyday path keeps nothing live for it.
__attribute__((noinline)) void observed_store(uint32_t p, uint32_t value, uint32_t w) {
    const uint32_t page = p >> DIRTY_RAM_PAGE_SHIFT;
    if (bit_get(pages.overlay_watch_bitmap, page)) {
        // Advanced before the loader is called, so a generation sum taken during those calls
        // already counts this store.
        ++pages.overlay_page_gen[page];
        g_psx_overlay->overlay_loader_note_code_write();
        g_psx_overlay->overlay_loader_active_write_check(p, w);
    }
    if (bit_get(debug_watch_bitmap, page)) g_psx_diag->debug_server_trace_write_check(p, value, w);
}

}  // namespace

extern "C" {

uint32_t g_dirty_ram_code_gen = 1;
uint32_t g_dirty_ram_dirty_bitmap[DIRTY_RAM_BITMAP_WORDS];
// bumped when the modified set grows, or the image or its bitmaps are
// replaced
uint32_t g_dirty_ram_text_gen = 1;
// The inputs as they stood when the epoch last moved.
DirtyRamNativeInputs g_dirty_ram_native_seen;
uint32_t g_dirty_ram_native_epoch_value = 1;

// ---- dirty pages ----
int dirty_ram_is_dirty(uint32_t addr) { return dirty_ram_is_dirty_inline(addr); }

void dirty_ram_mark_executable_range(uint32_t addr, uint32_t len) {
    uint32_t first, last;
    if (!clip_range(addr, len, &first, &last)) return;
    kernel_bless_revoke_all_if_overlaps(addr, len);
    for (uint32_t page = first; page <= last; ++page) bit_set(g_dirty_ram_dirty_bitmap, page);
    // Bumped even if every page was dirty already, so new code placed in a dirty page is noticed
    // too.
    ++g_dirty_ram_code_gen;
    psx_chain_arm();
}

void dirty_ram_clear_image_baseline(void) {
    if (g_overlay_region_floor <= 0x10000u) return;
    const uint32_t lo = g_text_image_lo > 0x10000u ? g_text_image_lo : 0x10000u;
    const uint32_t hi = g_overlay_region_floor < g_psx_ram_size ? g_overlay_region_floor : g_psx_ram_size;
    if (hi <= lo) return;
    // With the default bounds 0x10000 and 0x98000 and RAM beyond them, pages 16 to 151 turn clean.
    // The low 64 KiB and the overlay region keep their marks.
    for (uint32_t page = lo >> DIRTY_RAM_PAGE_SHIFT; page <= (hi - 1) >> DIRTY_RAM_PAGE_SHIFT; ++page)
        bit_clear(g_dirty_ram_dirty_bitmap, page);
    ++g_dirty_ram_code_gen; // pages turned clean: readers of page verdicts look again
    psx_chain_arm();
}

uint32_t dirty_ram_get_bitmap(void) { return g_dirty_ram_dirty_bitmap[0]; }
uint32_t dirty_ram_get_bitmap_word(uint32_t i) { return i < DIRTY_RAM_BITMAP_WORDS ? g_dirty_ram_dirty_bitmap[i] : 0; }
// Rounds up to whole words: 2 MiB of RAM is 512 pages and 16 words, 8 MiB is 2,048 pages and 64
// words.
uint32_t dirty_ram_get_bitmap_word_count(void) { return (g_psx_ram_size / 4096u + 31u) >> 5; }

void dirty_ram_set_bitmap_words(const uint32_t* words, uint32_t n) {
    // Zeroed first, so words the caller does not supply read as clean and a null list empties the
    // set.
    memset(g_dirty_ram_dirty_bitmap, 0, sizeof g_dirty_ram_dirty_bitmap);
    const uint32_t count = dirty_ram_get_bitmap_word_count();
    if (words) memcpy(g_dirty_ram_dirty_bitmap, words, (n < count ? n : count) * sizeof(uint32_t));
    ++g_dirty_ram_code_gen;
    psx_chain_arm();
}

void dirty_ram_reset_for_boot(void) {
    // The debugger's watch and the registered image live outside this record and survive the boot.
    pages = PageState{};
    memset(g_dirty_ram_dirty_bitmap, 0, sizeof g_dirty_ram_dirty_bitmap);
    memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
    memset(g_dirty_ram_dispatch_seg_bitmap, 0, sizeof g_dirty_ram_dispatch_seg_bitmap);
    // Must follow the clears above: it reads the overlay and modified bits, and its sync reads the
    // executed pages, so an earlier call would keep pages flagged for reasons already gone.
    store_watch_rebuild();
    ++g_dirty_ram_text_gen;
    ++g_dirty_ram_code_gen;
    psx_chain_arm();
}

void dirty_ram_debug_watch_set(const uint32_t* words) {
    for (uint32_t i = 0; i < DIRTY_RAM_BITMAP_WORDS; ++i) debug_watch_bitmap[i] = words ? words[i] : 0;
    store_watch_rebuild();
}

// Bus RAM write path, tracking steps (p is the masked RAM offset).
void dirty_ram_note_ram_store(uint32_t p, uint32_t value, uint32_t w) {
    // Any store in the low 64 KiB dirties its page, whatever the value. Only the first one bumps
    // the generation, so repeated stores do not force a new epoch each time.
    if (p <= 0xFFFFu) {
        if (p < g_psx_ram_size) {
            const uint32_t page = p >> DIRTY_RAM_PAGE_SHIFT;
            if (!bit_get(g_dirty_ram_dirty_bitmap, page)) {
                bit_set(g_dirty_ram_dirty_bitmap, page);
                ++g_dirty_ram_code_gen;
                psx_chain_arm();
            }
        }
        // Runs on each low store, not just the one that turns the page dirty, since blessing is
        // tracked apart from the dirty bit.
        kernel_bless_revoke_covering(p);
    }
    if (text_registered() && p >= text_ref_lo && (uint64_t)p + w <= text_ref_hi) {
        const uint8_t* ref = text_ref_image + (p - text_ref_lo);
        // Only the stored width counts: a one-byte store of 0x1234 is compared as 0x34. Writing
        // back what the image already holds leaves the page unmodified.
        if (mem_ld(ref, w) != (value & (w == 4 ? 0xFFFFFFFFu : w == 2 ? 0xFFFFu : 0xFFu))) {
            if (!bit_get(pages.text_modified_bitmap, p >> DIRTY_RAM_PAGE_SHIFT)) {
                ++g_dirty_ram_text_gen;
                psx_chain_arm();
            }
            bit_set(pages.text_modified_bitmap, p >> DIRTY_RAM_PAGE_SHIFT);
            // Once the page is marked, further stores can add nothing to the mark, so they no
            // longer need the slow path on its account.
            store_watch_text_modified(p >> DIRTY_RAM_PAGE_SHIFT);
        }
    }
    const uint32_t page = p >> DIRTY_RAM_PAGE_SHIFT;
    if (page < g_psx_ram_size / 4096u) {
        // The words the interpreter ran may now be different code, so one store forgets its
        // execution and dispatch bits for the whole page.
        if (bit_get(g_dirty_ram_exec_page_bitmap, page)) {
            // 1,024 words per page: 32 bitmap words (128 bytes) per plane.
            const size_t slice = (size_t)page * 32u;
            memset(g_dirty_ram_exec_pc_bitmap + slice, 0, 128);
            memset(g_dirty_ram_dispatch_pc_bitmap + slice, 0, 128);
            // The planes lie 65,536 words apart: page 121 starts at 121 * 32 = 3872 in plane 0 and
            // at 69408 in plane 1.
            for (int plane = 0; plane < 3; ++plane)
                memset(g_dirty_ram_dispatch_seg_bitmap + (size_t)plane * 65536u + slice, 0, 128);
            bit_clear(g_dirty_ram_exec_page_bitmap, page);
            // The byte falls to 0 only if the store watch does not hold the page as well.
            dirty_ram_store_pages_sync(page, 1);
        }
        if (bit_get(observe_bitmap, page)) observed_store(p, value, w);
    }
}

// ---- text image ----
void dirty_ram_register_text_image(uint32_t addr, uint8_t* data, uint32_t size) {
    // Unusable arguments leave an earlier registration in force.
    if (!data || size == 0 || addr >= g_psx_ram_size) return;
    const uint32_t room = g_psx_ram_size - addr;
    text_ref_lo = addr;
    text_ref_image = data;
    // Comparing size with the room left avoids computing addr + size, which could overflow.
    text_ref_hi = addr + (size < room ? size : room);
    // From here a clear bit is taken as "RAM equals the image" without a compare, so the two have
    // to agree at registration.
    memset(pages.text_modified_bitmap, 0, sizeof pages.text_modified_bitmap);
    memset(pages.text_diverged_bitmap, 0, sizeof pages.text_diverged_bitmap);
    g_text_native_blocked = 0;
    pages.g_text_diverged_pages = 0;
    g_text_exact_mismatches = 0;
    s_text_exact_last = PsxTextMismatch{};
    ++g_dirty_ram_text_gen;
    psx_chain_arm();
    // Needs the new bounds and the cleared modified bits: pages of the new image enter the watch,
    // and those of an old one leave it unless watched for another reason.
    store_watch_rebuild();
}

int dirty_ram_text_image_registered(void) { return text_registered() ? 1 : 0; }

int dirty_ram_text_native_ok(uint32_t pos) {
    // Forced interpretation applies above the low 64 KiB only; addresses below it are still judged
    // by the tests that follow.
    if (pos > 0xFFFFu && force_interp()) return 0;
    // Outside the image there is nothing to compare with, so the dirty bit alone decides.
    if (!text_registered() || pos < text_ref_lo || pos >= text_ref_hi) return dirty_ram_is_dirty(pos) ? 0 : 1;
    const uint32_t page = pos >> DIRTY_RAM_PAGE_SHIFT;
    if (bit_get(pages.text_diverged_bitmap, page)) {
        ++g_text_native_blocked;
        return 0;
    }
    if (!bit_get(pages.text_modified_bitmap, page) && !dirty_ram_is_dirty(pos)) return 1;
    // Looks at no more than 256 bytes from pos, and fewer at the image's end: with 40 bytes left,
    // n is 40. A match speaks for those bytes alone, so the page stays modified and the next call
    // compares again.
    uint32_t n = text_ref_hi - pos;
    if (n > 256) n = 256;
    if (memcmp(g_psx_ram + pos, text_ref_image + (pos - text_ref_lo), n) == 0) return 1;
    // One mismatch condemns the whole page, so a later pos in it is refused even if its own bytes
    // match.
    bit_set(pages.text_diverged_bitmap, page);
    ++pages.g_text_diverged_pages;
    ++g_text_native_blocked;
    return 0;
}

// A code range (physical start) wholly inside the text image.
static inline bool range_in_text(uint32_t s, uint32_t len) {
    // Testing s < text_ref_hi first keeps the subtraction from wrapping. With text_ref_hi at
    // 0x20000 and s at 0x1FFF0, a len of 0x10 passes and 0x11 fails.
    return len != 0 && s >= text_ref_lo && s < text_ref_hi && text_ref_hi - s >= len;
}

// No page of the range stored into since the text was registered: its
// bytes are the image's without a compare.
static inline bool range_pages_clean(uint32_t s, uint32_t len) {
    // Needs a nonzero len inside the image, which is why callers test range_in_text first.
    for (uint32_t page = s >> DIRTY_RAM_PAGE_SHIFT; page <= (s + len - 1) >> DIRTY_RAM_PAGE_SHIFT; ++page)
        if (bit_get(pages.text_modified_bitmap, page) || dirty_ram_is_dirty(page << DIRTY_RAM_PAGE_SHIFT)) return false;
    return true;
}

int dirty_ram_text_native_ok_ranges_noted(const PsxCodeRange* ranges, uint32_t count, int* compared) {
    *compared = 0;
    if (!text_registered() || !ranges || count == 0) return 0;
    if (force_interp()) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Drops the segment bits: 0x80010000 and 0xA0010000 both become 0x00010000.
        const uint32_t s = ranges[i].start & 0x1FFFFFFFu;
        const uint32_t len = ranges[i].length;
        if (!range_in_text(s, len)) {
            ++g_text_native_blocked;
            return 0;
        }
        if (range_pages_clean(s, len)) continue;
        *compared = 1;
        const uint8_t* live = g_psx_ram + s;
        const uint8_t* ref = text_ref_image + (s - text_ref_lo);
        // Compares the full range and sets no diverged bit, so the verdict recovers as soon as RAM
        // matches again.
        if (memcmp(live, ref, len) == 0) continue;
        // The scan needs no bound, because memcmp has just shown that a byte in the range differs.
        uint32_t k = 0;
        while (live[k] == ref[k]) ++k;
        s_text_exact_last = PsxTextMismatch{s, len, s + k, live[k], ref[k]};
        ++g_text_exact_mismatches;
        ++g_text_native_blocked;
        return 0;
    }
    return 1;
}

int dirty_ram_text_native_ok_ranges_clean(const PsxCodeRange* ranges, uint32_t count) {
    // A 0 here does not mean that the code changed, only that it could not be accepted from the
    // marks alone; dirty_ram_text_native_ok_ranges_noted can still accept it after a compare.
    if (!text_registered() || !ranges || count == 0 || force_interp()) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t s = ranges[i].start & 0x1FFFFFFFu;
        const uint32_t len = ranges[i].length;
        if (!range_in_text(s, len) || !range_pages_clean(s, len)) return 0;
    }
    return 1;
}

int dirty_ram_text_native_ok_ranges_from(const PsxCodeRange* ranges, uint32_t count, uint32_t ignored) {
    (void)ignored;
    int compared;
    return dirty_ram_text_native_ok_ranges_noted(ranges, count, &compared);
}

int dirty_ram_text_native_ok_ranges(const PsxCodeRange* ranges, uint32_t count) {
    return dirty_ram_text_native_ok_ranges_from(ranges, count, 0);
}

uint32_t dirty_ram_native_epoch(void) {
    // The switches are loaded before the inputs are compared, so a first load is already reflected
    // in the epoch returned.
    if (!g_psx_switches_loaded) psx_switches_load();
    if (__builtin_expect(dirty_ram_native_inputs_changed() != 0, 0)) {
        // All inputs are captured together, so several changes between two calls cost a single new
        // epoch.
        g_dirty_ram_native_seen =
            DirtyRamNativeInputs{g_dirty_ram_code_gen,   g_dirty_ram_text_gen,     g_text_image_lo, g_overlay_region_floor,
                                 g_psx_ram_size,         g_psx_ram_mask, g_psx_switch_gen};
        // Skips 0 on wrap: 0xFFFFFFFF is followed by 1, which leaves 0 free to mean "no epoch".
        if (++g_dirty_ram_native_epoch_value == 0) g_dirty_ram_native_epoch_value = 1;
    }
    return g_dirty_ram_native_epoch_value;
}

void dirty_ram_text_bless(uint32_t addr, const uint8_t* src, uint32_t len) {
    if (!text_registered() || !src || len == 0) return;
    // Only the part overlapping the image is taken. For an image starting at 0x10000, addr 0xF000
    // and len 0x2000 skip the first 0x1000 source bytes and copy the other 0x1000.
    const uint64_t lo = addr > text_ref_lo ? addr : text_ref_lo;
    const uint64_t end = (uint64_t)addr + len;
    const uint64_t hi = end < text_ref_hi ? end : text_ref_hi;
    if (lo >= hi) return;
    uint8_t* ref = text_ref_image + (lo - text_ref_lo);
    const uint8_t* from = src + (lo - addr);
    const size_t n = (size_t)(hi - lo);
    if (memcmp(ref, from, n) == 0) return;
    // memmove, unlike memcpy, allows src to overlap the image buffer.
    memmove(ref, from, n);
    ++g_dirty_ram_text_gen;
    psx_chain_arm();
    // A diverged page would be refused unseen; clearing the bit lets the next check compare with
    // the new image bytes.
    for (uint32_t page = (uint32_t)(lo >> DIRTY_RAM_PAGE_SHIFT); page <= (uint32_t)((hi - 1) >> DIRTY_RAM_PAGE_SHIFT);
         ++page)
        bit_clear(pages.text_diverged_bitmap, page);
}

void dirty_ram_text_exact_mismatch_stats(uint64_t* count_out, PsxTextMismatch* last_out) {
    if (count_out) *count_out = g_text_exact_mismatches;
    if (last_out) *last_out = s_text_exact_last;
}
uint64_t dirty_ram_text_native_blocked(void) { return g_text_native_blocked; }
uint32_t dirty_ram_text_diverged_pages(void) { return pages.g_text_diverged_pages; }
uint32_t dirty_ram_text_modified_bitmap_word(uint32_t i) {
    return i < DIRTY_RAM_BITMAP_WORDS ? pages.text_modified_bitmap[i] : 0;
}
uint32_t dirty_ram_text_diverged_bitmap_word(uint32_t i) {
    return i < DIRTY_RAM_BITMAP_WORDS ? pages.text_diverged_bitmap[i] : 0;
}

// Recomputes the modified marks by comparing RAM with the image page by page, since the old marks
// describe the RAM before the restore.
void dirty_ram_text_guard_resync_after_restore(void) {
    ++g_dirty_ram_text_gen;
    psx_chain_arm();
    memset(pages.text_modified_bitmap, 0, sizeof pages.text_modified_bitmap);
    memset(pages.text_diverged_bitmap, 0, sizeof pages.text_diverged_bitmap);
    pages.g_text_diverged_pages = 0;
    // The rebuild is due even without an image, because the watch has to match the cleared
    // bitmaps.
    if (!text_registered() || text_ref_lo >= text_ref_hi) {
        store_watch_rebuild();
        return;
    }
    const uint32_t hi = text_ref_hi < g_psx_ram_size ? text_ref_hi : g_psx_ram_size;
    for (uint32_t page = text_ref_lo >> DIRTY_RAM_PAGE_SHIFT; page <= (text_ref_hi - 1) >> DIRTY_RAM_PAGE_SHIFT;
         ++page) {
        uint32_t a = page << DIRTY_RAM_PAGE_SHIFT;
        uint32_t b = a + 4096u;
        // The edge pages are trimmed to the image: one starting at 0x10800 has its first page
        // compared from 0x10800 to 0x11000 only.
        if (a < text_ref_lo) a = text_ref_lo;
        if (b > hi) b = hi;
        if (a < b && memcmp(g_psx_ram + a, text_ref_image + (a - text_ref_lo), b - a) != 0)
            bit_set(pages.text_modified_bitmap, page);
    }
    store_watch_rebuild();
}

// ---- overlay watch ----
void overlay_watch_set_range(uint32_t addr, uint32_t len) {
    uint32_t first, last;
    if (!clip_range(addr, len, &first, &last)) return;
    for (uint32_t page = first; page <= last; ++page) bit_set(pages.overlay_watch_bitmap, page);
    // Until this runs, stores into the new pages could still bypass the tracker and leave their
    // generations unchanged.
    store_watch_rebuild();
}

void overlay_watch_clear_range(uint32_t addr, uint32_t len) {
    uint32_t first, last;
    if (!clip_range(addr, len, &first, &last)) return;
    // The generations are left alone, so a page watched again later goes on from its old count
    // instead of repeating earlier values.
    for (uint32_t page = first; page <= last; ++page) bit_clear(pages.overlay_watch_bitmap, page);
    store_watch_rebuild();
}

uint32_t overlay_watch_pagegen_sum(uint32_t addr, uint32_t len) {
    uint32_t first, last;
    if (!clip_range(addr, len, &first, &last)) return 0;
    uint32_t sum = 0;
    // Pages at 3 and 5 give 8, and one more watched store into either gives 9. Sums are comparable
    // only for the same range, and an empty range gives 0.
    for (uint32_t page = first; page <= last; ++page) sum += pages.overlay_page_gen[page];
    return sum;
}

void overlay_watch_invalidate_after_ram_restore(void) {
    // Advances unwatched pages too, so the sum over any range within RAM moves by its page count.
    for (uint32_t page = 0; page < DIRTY_RAM_PAGES; ++page) ++pages.overlay_page_gen[page];
    g_psx_overlay->overlay_loader_note_code_write();
    dirty_ram_text_guard_resync_after_restore();
    psx_kernel_bless_resync_after_restore();
    // Comes last, when the generations, text marks and kernel blessing have already been brought
    // in line with the restored RAM.
    g_psx_overlay->overlay_loader_resync_validation_after_restore();
}

}  // extern "C"
