// Code-RAM tracking: which RAM pages hold code that changed (dirty pages),
// whether the game's text still matches its registered executable image,
// whether a translated kernel body may run from RAM (kernel blessing), and
// the pages the overlay loader watches. Consulted before native dispatch.
#pragma once
#include <stdint.h>

#include "psx_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DIRTY_RAM_PAGE_SHIFT 12u
#define DIRTY_RAM_BITMAP_WORDS 64u /* 2,048 pages of 4 KiB = 8 MiB */
#define DIRTY_RAM_PAGES 2048u
#define PSX_KERNEL_BLESS_MAX_BODIES 4096u

/* Bumped whenever the dirty set may have grown or was replaced. */
extern uint32_t g_dirty_ram_code_gen;

/* RAM bounds of the executable text image and of the overlay region. */
extern uint32_t g_text_image_lo;        /* default 0x10000 */
extern uint32_t g_overlay_region_floor; /* default 0x98000 */

/* The interpreter's code bitmaps, one bit per RAM word (physical >> 2,
   8 MiB): words it executed (with one bit per 4 KiB page that has any) and
   PCs it dispatched to (the segment bitmap in three planes: KUSEG, KSEG0,
   KSEG1). A store into a page with executed words clears the page's bits. */
#define DIRTY_RAM_EXEC_PC_WORDS 65536u
#define DIRTY_RAM_EXEC_PAGE_WORDS 64u
#define DIRTY_RAM_DISPATCH_WORDS 65536u
extern uint32_t g_dirty_ram_exec_pc_bitmap[DIRTY_RAM_EXEC_PC_WORDS];
extern uint32_t g_dirty_ram_dispatch_pc_bitmap[DIRTY_RAM_DISPATCH_WORDS];
extern uint32_t g_dirty_ram_dispatch_seg_bitmap[3 * DIRTY_RAM_DISPATCH_WORDS];

/* One bit per 4 KiB RAM page whose stores the tracker must see besides the
   executed pages above: the low 64 KiB, the text image, the overlay watch
   and the page of a watched game word. Stores elsewhere only land. */

/* The two page bitmaps every plain store tests, side by side in one object
   so that the test reaches both from one base: [0] the store watch, [1]
   the executed pages. */
extern uint32_t g_dirty_ram_page_bitmaps[2][DIRTY_RAM_BITMAP_WORDS];
#define g_dirty_ram_store_watch_bitmap (g_dirty_ram_page_bitmaps[0])
#define g_dirty_ram_exec_page_bitmap (g_dirty_ram_page_bitmaps[1])

/* One byte a page, nonzero while either bitmap above has the page's bit:
   the page test of translated stores in one load. Whoever changes the
   bitmaps keeps it: dirty_ram_store_pages_sync over the pages changed, or
   dirty_ram_exec_page_mark to mark a page executed. It sits behind main
   RAM's cells in their one object (at DIRTY_RAM_MAP_AT), so translated
   code reaches both from the one base it holds. */
#define DIRTY_RAM_MAP_AT (PSX_RAM_CAPACITY + 64u)
#define g_dirty_ram_store_page_map (g_psx_ram_cells + DIRTY_RAM_MAP_AT)
void dirty_ram_store_pages_sync(uint32_t first, uint32_t count);
static inline void dirty_ram_exec_page_mark(uint32_t page)
{
    g_dirty_ram_exec_page_bitmap[page >> 5] |= 1u << (page & 31u);
    g_dirty_ram_store_page_map[page] = 1;
}

/* The pages a debugger watches (DIRTY_RAM_BITMAP_WORDS words, null for
   none) replace the last set in the store watch, so stores there reach the
   bus, which hands each to the diagnostics' write check before it lands;
   the tracker's own pages stay. */
void dirty_ram_debug_watch_set(const uint32_t* words);

/* ---- dirty pages ---- */
int dirty_ram_is_dirty(uint32_t address);
void dirty_ram_mark_executable_range(uint32_t address, uint32_t length);
void dirty_ram_clear_image_baseline(void);
uint32_t dirty_ram_get_bitmap(void);
uint32_t dirty_ram_get_bitmap_word(uint32_t index);
uint32_t dirty_ram_get_bitmap_word_count(void);
void dirty_ram_set_bitmap_words(const uint32_t* words, uint32_t count);
void dirty_ram_reset_for_boot(void);

/* ---- text image ---- */
typedef struct PsxCodeRange {
    uint32_t start;  /* guest address */
    uint32_t length; /* bytes */
} PsxCodeRange;

void dirty_ram_register_text_image(uint32_t address, uint8_t* data, uint32_t size);
int dirty_ram_text_image_registered(void);
int dirty_ram_text_native_ok(uint32_t pos);
int dirty_ram_text_native_ok_ranges_from(const PsxCodeRange* ranges, uint32_t count, uint32_t ignored);
int dirty_ram_text_native_ok_ranges(const PsxCodeRange* ranges, uint32_t count);
/* The range check above; *compared := 1 when the verdict came from comparing
   RAM with the image (it then holds only while that RAM does), else 0. */
int dirty_ram_text_native_ok_ranges_noted(const PsxCodeRange* ranges, uint32_t count, int* compared);
/* 1 when the range check above passes without a RAM compare (its verdict
   then holds for the epoch); 0 otherwise. Changes nothing, counts nothing. */
int dirty_ram_text_native_ok_ranges_clean(const PsxCodeRange* ranges, uint32_t count);
/* Changes whenever a range verdict reached without a RAM compare may change:
   the dirty set, the modified pages, the registered image, the switches
   and RAM bounds the verdict reads. Never 0. */
uint32_t dirty_ram_native_epoch(void);
void dirty_ram_text_bless(uint32_t address, const uint8_t* src, uint32_t length);

typedef struct PsxTextMismatch {
    uint32_t range_lo;
    uint32_t range_len;
    uint32_t mismatch_addr;
    uint32_t live;
    uint32_t ref;
} PsxTextMismatch;
void dirty_ram_text_exact_mismatch_stats(uint64_t* count_out, PsxTextMismatch* last_out);
uint64_t dirty_ram_text_native_blocked(void);
uint32_t dirty_ram_text_diverged_pages(void);
uint32_t dirty_ram_text_modified_bitmap_word(uint32_t index);
uint32_t dirty_ram_text_diverged_bitmap_word(uint32_t index);
void dirty_ram_text_guard_resync_after_restore(void);

/* ---- kernel blessing ---- */
int psx_kernel_bless_dispatchable(uint32_t pc);
void psx_kernel_bless_note_range(uint32_t address, uint32_t length);
/* body count, blessed, rejected, native hits, verifies, invalidations,
   patch range count, patch skips */
void psx_kernel_bless_stats(uint64_t out[8]);
void psx_kernel_bless_resync_after_restore(void);
void psx_kernel_bless_reset_for_boot(void);
int psx_kernel_patch_range_ends_at(uint32_t address);

/* ---- overlay watch ---- */
void overlay_watch_set_range(uint32_t address, uint32_t length);
void overlay_watch_clear_range(uint32_t address, uint32_t length);
uint32_t overlay_watch_pagegen_sum(uint32_t address, uint32_t length);
void overlay_watch_invalidate_after_ram_restore(void);

#ifdef __cplusplus
}
#endif
