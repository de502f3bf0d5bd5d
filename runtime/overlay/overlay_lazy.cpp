// Lazy region loading: for a PC that found no runnable candidate, works out
// the RAM region it belongs to, looks in the lazy manifest index for
// functions that start at or contain it, checks them against live RAM,
// prefers a module whose every function matches, and loads it. A module
// that failed to load once is not tried again.
#include <string.h>

#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "overlay/overlay_manifest.h"
#include "overlay/overlay_native_internal.h"
#include "overlay/overlay_neighbours.h"
#include "overlay/overlay_loader.h"

namespace {

// Finds and loads the module that can serve a PC. try_load_region_impl derives a region base from
// the dirty pages, gathers index rows whose code matches live memory, and picks a module by
// region, completeness and tier. A failed load marks its cache entry and the search starts again
// without it, until a load succeeds or no row qualifies. The list of checked regions and the
// file-found flag are kept only for status queries and do not steer the choice.
constexpr uint16_t kSpanDllRegister = 5;
constexpr int32_t kPageRowCap = 4096;

uint32_t s_checked[OVERLAY_CHECKED_REGION_MAX];
int32_t s_checked_count = 0;
int32_t s_last_file_found = 0;

bool page_dirty(uint32_t page)
{
    // One bit stands for each page, 32 to a word: page 33 is bit 1 of word 1.
    return (dirty_ram_get_bitmap_word(page >> 5) >> (page & 31u)) & 1u;
}

// Keeps each base once. When the list is full, new bases are dropped, which affects reporting but
// not loading.
void note_region(uint32_t base)
{
    for (int32_t i = 0; i < s_checked_count; ++i)
        if (s_checked[i] == base) return;
    if (s_checked_count < OVERLAY_CHECKED_REGION_MAX) s_checked[s_checked_count++] = base;
}

bool in_ranges(const overlay_manifest_entry& e, uint32_t physical)
{
    for (uint32_t r = 0; r < e.count; ++r) {
        const uint32_t s = e.start[r] & 0x1FFFFFFFu;
        if (physical >= s && physical - s < e.length[r]) return true;
    }
    return false;
}

// Tests run from cheap to costly, with the comparison against live memory last. The segment must
// match exactly, as code indexed for one alias is not used for another. With region_required set,
// the module must also belong to the computed region.
bool row_loadable(int32_t index, uint32_t base, uint32_t seg, uint32_t physical, bool region_required)
{
    overlay_lazy_row& row = g_overlay_lazy[index];
    if (row.entry < 0 || row.entry >= g_overlay_cache_count) return false;
    const overlay_cache_entry& ce = g_overlay_cache[row.entry];
    if (region_required && ce.region_base != base) return false;
    if (ce.load_failed || ce.suppressed || overlay_cache_entry_loaded(row.entry)) return false;
    if ((row.record.address & 0xE0000000u) != seg) return false;
    if ((row.record.address & 0x1FFFFFFFu) != physical && !in_ranges(row.record, physical)) return false;
    return man_structurally_valid(&row.record) && overlay_lazy_row_validate(&row);
}

// Completeness needs every function of the module to be indexed and to match live memory. If the
// manifest names 12 functions but 11 rows were indexed, the module fails at once, because the
// unindexed one cannot be checked.
bool complete_bundle(int32_t entry)
{
    const overlay_cache_entry& ce = g_overlay_cache[entry];
    if (ce.manifest_count <= 0 || ce.manifest_count != ce.indexed_rows) return false;
    for (int32_t r = overlay_lazy_bundle_head(entry); r >= 0; r = g_overlay_lazy[r].next_in_module) {
        overlay_lazy_row& row = g_overlay_lazy[r];
        if (!man_structurally_valid(&row.record) || !overlay_lazy_row_validate(&row)) return false;
    }
    return true;
}

// a is preferred over b (b may be -1).
bool preferred(int32_t a, int32_t b)
{
    if (b < 0) return true;
    const overlay_cache_entry& ea = g_overlay_cache[g_overlay_lazy[a].entry];
    const overlay_cache_entry& eb = g_overlay_cache[g_overlay_lazy[b].entry];
    // The higher tier wins, then the newer file. The path comparison settles equal times, so the
    // choice does not depend on index order.
    if (ea.tier != eb.tier) return ea.tier > eb.tier;
    if (ea.mtime != eb.mtime) return ea.mtime > eb.mtime;
    return strcmp(ea.path, eb.path) > 0;
}

void consider(int32_t row, uint32_t base, int32_t* region_row, int32_t* bundle_row)
{
    const int32_t entry = g_overlay_lazy[row].entry;
    // Tracks two winners at once: the best row in the PC's own region and the best row whose whole
    // module matches, from whichever region.
    if (g_overlay_cache[entry].region_base == base && preferred(row, *region_row)) *region_row = row;
    // The preference test comes first because complete_bundle validates every row of the module.
    if (preferred(row, *bundle_row) && complete_bundle(entry)) *bundle_row = row;
}

} // namespace

// Walks down from the PC's page while the page below is dirty, without crossing the lower bound of
// its area. For physical 0x12345 below the floor, the walk starts at page 0x12 with bound 0x10; if
// page 0x11 is dirty and 0x10 is not, the base is 0x11000. The PC's own page is not tested.
uint32_t overlay_lazy_region_base(uint32_t physical, int32_t record)
{
    uint32_t page = physical >> 12;
    const uint32_t floor_page = g_overlay_region_floor >> 12;
    const uint32_t bound = physical <= 0xFFFFu ? 0 : page < floor_page ? 16 : floor_page;
    while (page > bound && page_dirty(page - 1)) --page;
    const uint32_t base = page << 12;
    if (record) note_region(base);
    return base;
}

int32_t overlay_lazy_row_at(uint32_t address)
{
    // This compares the full address including segment bits, unlike the searches that mask them,
    // so an alias does not count.
    for (int32_t r = overlay_lazy_bucket_head(address); r >= 0; r = g_overlay_lazy[r].next_in_bucket)
        if (g_overlay_lazy[r].record.address == address) return 1;
    return 0;
}

int32_t overlay_lazy_checked_regions(uint32_t* out, int32_t cap)
{
    // Copies at most cap bases but returns the full count, so a caller can detect a short buffer
    // or pass null to ask for the size.
    for (int32_t i = 0; out && i < cap && i < s_checked_count; ++i) out[i] = s_checked[i];
    return s_checked_count;
}

int32_t overlay_lazy_last_file_found(void) { return s_last_file_found; }
void overlay_lazy_checked_clear(void) { s_checked_count = 0; }

void overlay_lazy_reset(void)
{
    s_checked_count = 0;
    s_last_file_found = 0;
}

int32_t try_load_region_impl(uint32_t seg, uint32_t physical)
{
    // Nothing is loaded during a load freeze or while netplay resimulates; the caller sees the
    // same 0 as when no module fits.
    if (overlay_loader_load_frozen() || g_overlay_nb->netplay_resimulating()) return 0;
    const uint32_t base = overlay_lazy_region_base(physical, 1);
    const uint32_t address = seg | physical;
    for (int32_t attempt = 0; attempt < g_overlay_cache_count; ++attempt) {
        int32_t region_row = -1, bundle_row = -1;
        // rows whose entry is the PC, wherever their region lies
        for (int32_t r = overlay_lazy_bucket_head(address); r >= 0; r = g_overlay_lazy[r].next_in_bucket) {
            if ((g_overlay_lazy[r].record.address & 0x1FFFFFFFu) != physical) continue;
            if (row_loadable(r, base, seg, physical, false)) consider(r, base, &region_row, &bundle_row);
        }
        // rows of functions that hold the PC inside them, in its region only
        if (region_row < 0 && (physical >> 12) < OVERLAY_PAGES) {
            // Static storage keeps this 16 KiB array off the stack, and it is refilled on each
            // pass.
            static int32_t rows[kPageRowCap];
            const int32_t n = overlay_lazy_page_rows(physical >> 12, rows, kPageRowCap);
            for (int32_t i = 0; i < n && i < kPageRowCap; ++i) {
                const int32_t r = rows[i];
                if ((g_overlay_lazy[r].record.address & 0x1FFFFFFFu) == physical) continue;
                if (row_loadable(r, base, seg, physical, true)) consider(r, base, &region_row, &bundle_row);
            }
        }
        int32_t choice = bundle_row;
        // A complete module is the first choice, but a region row of strictly higher tier
        // overrides it. With tiers 2 for the region row and 1 for the complete module the region
        // row wins; at equal tiers the complete module stays.
        if (region_row >= 0 &&
            (bundle_row < 0 || g_overlay_cache[g_overlay_lazy[region_row].entry].tier >
                                   g_overlay_cache[g_overlay_lazy[bundle_row].entry].tier))
            choice = region_row;
        if (choice < 0) return 0;
        const int32_t entry = g_overlay_lazy[choice].entry;
        overlay_cache_entry& ce = g_overlay_cache[entry];
        if (entry >= OVERLAY_CACHE_IDX_CAP || ce.load_failed || ce.suppressed || overlay_cache_entry_loaded(entry) ||
            ce.manifest_count <= 0)
            continue;
        int32_t queued = OVERLAY_WARM_QUEUED;
        // Withdraws a warm-up that is still queued. The exchange changes nothing if the state has
        // already moved on from queued.
        g_overlay_warm[entry].state.compare_exchange_strong(queued, OVERLAY_WARM_CANCELLED);
        s_last_file_found = 1;
        const uint64_t start = g_psx_diag->host_span_begin();
        const int32_t loaded = load_one_dll_impl(ce.path, nullptr);
        g_psx_diag->host_span_end(kSpanDllRegister, start, loaded > 0 ? (uint32_t)loaded : 0);
        // the mapping the warm-up thread may hold is not needed any more
        overlay_warm_release(entry);
        if (loaded > 0) return 1;
        // Excludes this module in row_loadable, so the next pass picks a different one instead of
        // repeating the failure.
        ce.load_failed = 1;
    }
    return 0;
}
