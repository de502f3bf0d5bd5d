// Inspection queries and JSON dumps of the overlay loader.
#include "overlay/overlay_inspect.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "overlay/overlay_loader.h"
#include "overlay/overlay_native_internal.h"

// Turns the loader's global state into values and JSON text for callers that watch it. The getters
// copy counters through optional pointers, while the dumps walk the native ring, the candidates or
// the lazy manifest rows and append one object per entry. All JSON goes through overlay_json_put,
// which advances the caller's used count and stops it at size - 1, so a full or null buffer adds
// nothing more. The dumps test the space left before each entry and append the closing brackets
// last. Checksums shown as live are computed during the query, so they describe memory at that
// moment.
void overlay_json_put(char* buffer, int32_t size, int32_t* used, const char* format, ...)
{
    const int32_t room = size - *used;
    if (!buffer || room <= 0) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer + *used, (size_t)room, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not the length written, so a cut piece counts as
    // room - 1. With size 16 and used 10, room is 6: a 9-character piece stores 5 characters and
    // the terminator, and used becomes 15. A negative result is a formatting error and adds
    // nothing.
    if (n > 0) *used += n < room ? n : room - 1;
}

namespace {

void copy_text(char* out, int32_t size, const char* text)
{
    // A null or zero-sized target is skipped, because there would be no byte for the terminator.
    if (!out || size <= 0) return;
    snprintf(out, (size_t)size, "%s", text);
}

// Result of checking a set of ranges against current memory: the checksum found, the generation
// reported with it, and whether that checksum equals the stored one.
struct Live {
    uint32_t live, gen;
    int32_t match;
};

Live live_of(const uint32_t* start, const uint32_t* length, uint32_t count, uint32_t crc)
{
    Live l{};
    const int32_t readable = overlay_ranges_live(start, length, count, &l.live, &l.gen);
    // An unreadable range must not count as a match. Since the struct starts zeroed, a stored
    // checksum of 0 could otherwise equal a value that was never computed.
    l.match = readable && l.live == crc;
    return l;
}

// The top three address bits are masked off on both sides, so aliases of one physical address
// compare equal. The entry address counts as contained even when no range covers it.
bool contains(const overlay_manifest_entry& e, uint32_t physical)
{
    if ((e.address & 0x1FFFFFFFu) == physical) return true;
    for (uint32_t r = 0; r < e.count; ++r) {
        const uint32_t s = e.start[r] & 0x1FFFFFFFu;
        // Subtracting after the lower-bound test avoids computing s + length, which could wrap.
        // For s = 0x10000 and length 0x200, physical 0x101FC gives 0x1FC and is inside, while
        // 0x10200 gives 0x200 and is outside.
        if (physical >= s && physical - s < e.length[r]) return true;
    }
    return false;
}

// Every candidate, or (with the longer form) those of one physical entry.
int32_t dump_candidates(char* buffer, int32_t size, const uint32_t* physical)
{
    // Entries are added only while more than this many bytes remain. The filtered form has a
    // higher limit because it also prints the index, the segment and the device-touch flag.
    const int32_t room = physical ? 180 : 160;
    int32_t used = 0;
    overlay_json_put(buffer, size, &used, "[");
    bool first = true;
    for (int32_t i = 0; i < overlay_candidate_count() && size - used > room; ++i) {
        const overlay_candidate& c = *overlay_candidate_at(i);
        if (physical && c.physical != *physical) continue;
        // This checks memory again for each listed candidate, so the cost of a dump grows with the
        // ranges it prints.
        const Live l = live_of(c.start, c.length, c.count, c.crc);
        overlay_json_put(buffer, size, &used, "%s{", first ? "" : ",");
        if (physical) overlay_json_put(buffer, size, &used, "\"index\":%d,", i);
        overlay_json_put(buffer, size, &used, "\"addr\":\"0x%08X\",", overlay_candidate_entry(c));
        if (physical) overlay_json_put(buffer, size, &used, "\"seg\":\"0x%08X\",", c.segment);
        overlay_json_put(buffer, size, &used,
            "\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,\"val_gen\":%u,"
            "\"gen\":%u,\"dll\":%d,\"diff_passes\":%u",
            c.state, (int)c.count, c.crc, l.live, l.match, c.pagegen, l.gen, (int)c.owner, c.agreement);
        if (physical) overlay_json_put(buffer, size, &used, ",\"device_touch\":%d", c.device_touch);
        overlay_json_put(buffer, size, &used, "}");
        // The comma depends on what was printed, not on i, since the filter may skip candidate 0
        // and others before the first match.
        first = false;
    }
    overlay_json_put(buffer, size, &used, "]");
    return used;
}

} // namespace

extern "C" {

void overlay_loader_get_status(int32_t* active, int32_t* valid, int32_t* checked_regions, char* cache_dir,
                               int32_t cache_dir_size, char* game, int32_t game_size, uint32_t* regions,
                               int32_t capacity, int32_t* copied, uint32_t* last_crc, int32_t* last_file_found)
{
    if (active) *active = g_overlay_id.active;
    if (valid) *valid = g_overlay_stats.valid;
    // A null target with capacity 0 asks only for the count, so the total is available even when
    // the caller wants no list.
    const int32_t checked = overlay_lazy_checked_regions(nullptr, 0);
    if (checked_regions) *checked_regions = checked;
    copy_text(cache_dir, cache_dir_size, g_overlay_id.cache_dir);
    copy_text(game, game_size, g_overlay_id.game);
    if (regions && copied) {
        // The call returns the total number of regions, not the number copied, so the result is
        // clamped here. With 10 regions, capacity 4 reports 4 copied and capacity 32 reports 10; a
        // negative capacity is passed on as 0 and reports 0.
        const int32_t n = overlay_lazy_checked_regions(regions, capacity > 0 ? capacity : 0);
        *copied = n < capacity ? n : (capacity > 0 ? capacity : 0);
    }
    if (last_crc) *last_crc = g_overlay_stats.last_crc;
    if (last_file_found) *last_file_found = overlay_lazy_last_file_found();
}

// Gathers values from the loader statistics, the dispatch counters and the owner table. The
// parameters modules and modules_again both receive the current owner count.
void overlay_loader_get_counters(int32_t* modules, uint32_t* invalidations, uint32_t* no_manifest,
                                 uint64_t* native_calls, uint64_t* interpreted, uint64_t* stale_blocked,
                                 uint32_t* last_write_pc, uint32_t* last_write_address, uint32_t* last_write_size,
                                 int32_t* modules_again, uint32_t* revalidations)
{
    if (modules) *modules = overlay_owner_count();
    if (invalidations) *invalidations = g_overlay_stats.invalidations;
    if (no_manifest) *no_manifest = g_overlay_stats.no_manifest;
    if (native_calls) *native_calls = g_overlay_disp.native_calls;
    if (interpreted) *interpreted = g_overlay_disp.interpreted;
    if (stale_blocked) *stale_blocked = g_overlay_stats.stale_blocked;
    if (last_write_pc) *last_write_pc = g_overlay_disp.last_write_pc;
    if (last_write_address) *last_write_address = g_overlay_disp.last_write_address;
    if (last_write_size) *last_write_size = g_overlay_disp.last_write_size;
    if (modules_again) *modules_again = overlay_owner_count();
    if (revalidations) *revalidations = g_overlay_stats.revalidations;
}

void overlay_loader_get_load_timing(uint64_t* total_us, uint64_t* max_us, uint64_t* last_us)
{
    if (total_us) *total_us = g_overlay_stats.load_us_total;
    if (max_us) *max_us = g_overlay_stats.load_us_max;
    if (last_us) *last_us = g_overlay_stats.load_us_last;
}

// Another selection from the same counters as the two getters above. Both checksum parameters
// receive the one last_crc value.
void overlay_loader_get_reload_debug(int32_t* valid, uint32_t* blacklisted, int32_t* candidates, int32_t* modules,
                                     uint32_t* last_crc, uint32_t* rehashes, uint32_t* rehash_misses,
                                     uint32_t* last_crc_again)
{
    if (valid) *valid = g_overlay_stats.valid;
    if (blacklisted) *blacklisted = g_overlay_disp.blacklisted;
    if (candidates) *candidates = overlay_candidate_count();
    if (modules) *modules = overlay_owner_count();
    if (last_crc) *last_crc = g_overlay_stats.last_crc;
    if (rehashes) *rehashes = g_overlay_stats.rehashes;
    if (rehash_misses) *rehash_misses = g_overlay_stats.rehash_misses;
    if (last_crc_again) *last_crc_again = g_overlay_stats.last_crc;
}

// This is the same counter that the status query returns as valid; blacklisting a valid candidate
// lowers it.
int32_t overlay_loader_registered_count(void) { return g_overlay_stats.valid; }
uint64_t overlay_loader_gen_fastpath(void) { return g_overlay_stats.gen_fastpath; }
int32_t overlay_loader_range_link_count(void) { return overlay_range_link_count(); }
int32_t overlay_loader_range_index_overflow(void) { return overlay_range_index_overflowed(); }
int32_t overlay_loader_lazy_manifest_count(void) { return g_overlay_lazy_count; }
int32_t overlay_loader_lazy_manifest_overflow(void) { return g_overlay_lazy_overflow; }
uint64_t overlay_loader_candidate_overflow(void) { return g_overlay_stats.overflow; }
uint64_t overlay_loader_pair_aliases(void) { return g_overlay_stats.pair_aliases; }
uint64_t overlay_loader_segment_native(void) { return g_overlay_disp.segment_native; }
uint64_t overlay_loader_segment_alias_interp(void) { return g_overlay_disp.segment_alias; }

uint32_t psx_overlay_resident_crc_at(uint32_t, uint32_t* out_value)
{
    if (out_value) *out_value = 0;
    return g_overlay_stats.last_crc;
}

int32_t overlay_loader_dump_native_ring(char* buffer, int32_t size)
{
    int32_t used = 0;
    uint32_t position = 0;
    // The position is the count of slots handed out so far, unmasked, so the newest entry lies one
    // before it.
    const overlay_native_ring_entry* ring = overlay_native_ring(&position, nullptr);
    overlay_json_put(buffer, size, &used,
        "{\"native_exec\":%d,\"calls_total\":%llu,\"would_run\":%llu,\"in_progress\":\"0x%08X\",\"recent\":[",
        g_overlay_native_exec, (unsigned long long)g_overlay_disp.calls_begun,
        (unsigned long long)g_overlay_disp.would_run, overlay_loader_native_inprogress());
    for (uint32_t i = 0; i < OVERLAY_NRING_SIZE && size - used >= 140; ++i) {
        // Walks from newest to oldest, with the mask wrapping the index. At position 3 the slots
        // read are 2, 1, 0 and then OVERLAY_NRING_SIZE - 1. At position 0 the unsigned subtraction
        // wraps to the last slot, which is still empty.
        const overlay_native_ring_entry& e = ring[(position - 1 - i) & (OVERLAY_NRING_SIZE - 1)];
        // Sequence numbers start at 1, so 0 marks a slot that was never filled, and the walk ends
        // there.
        if (e.sequence == 0) break;
        overlay_json_put(buffer, size, &used, "%s{\"addr\":\"0x%08X\",\"crc\":\"0x%08X\",\"frame\":%u,\"seq\":%llu,\"returned\":%d}",
            i ? "," : "", e.address, e.crc, e.frame, (unsigned long long)e.sequence, (int)e.returned);
    }
    overlay_json_put(buffer, size, &used, "]}");
    return used;
}

int32_t overlay_loader_dump_candidates(char* buffer, int32_t size) { return dump_candidates(buffer, size, nullptr); }

int32_t overlay_loader_dump_candidates_at(uint32_t address, char* buffer, int32_t size)
{
    // Masking drops the segment bits, so a query for any alias lists the candidates of all
    // segments at that physical entry.
    const uint32_t physical = address & 0x1FFFFFFFu;
    return dump_candidates(buffer, size, &physical);
}

int32_t overlay_loader_dump_lazy_at(uint32_t address, char* buffer, int32_t size)
{
    const uint32_t physical = address & 0x1FFFFFFFu;
    int32_t used = 0;
    // Passing 0 as the record argument keeps this query from adding its region to the checked
    // list, so looking does not alter what the status query reports.
    overlay_json_put(buffer, size, &used, "{\"recovered_region\":\"0x%08X\",\"entries\":[", overlay_lazy_region_base(physical, 0));
    bool first = true;
    for (int32_t r = overlay_lazy_bucket_head(address); r >= 0 && size - used > 320; r = g_overlay_lazy[r].next_in_bucket) {
        const overlay_lazy_row& row = g_overlay_lazy[r];
        // A bucket can hold rows of other addresses, so each row is compared by physical entry.
        if ((row.record.address & 0x1FFFFFFFu) != physical) continue;
        // A row whose module index is out of range is still printed, with an empty file name and
        // zeros for the module's own fields.
        const overlay_cache_entry* ce = row.entry >= 0 && row.entry < g_overlay_cache_count ? &g_overlay_cache[row.entry]
                                                                                            : nullptr;
        const char* file = "";
        if (ce) {
            // Only the name after the last slash is shown; a path without a slash is shown whole.
            const char* slash = strrchr(ce->path, '/');
            file = slash ? slash + 1 : ce->path;
        }
        const Live l = live_of(row.record.start, row.record.length, row.record.count, row.record.crc);
        overlay_json_put(buffer, size, &used,
            "%s{\"li\":%d,\"ci\":%d,\"region\":\"0x%08X\",\"entry\":\"0x%08X\",\"file\":\"%s\",\"funcs\":%d,"
            "\"indexed\":%d,\"loaded\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,\"contains\":%d}",
            first ? "" : ",", r, row.entry, ce ? ce->region_base : 0, row.record.address, file,
            ce ? ce->manifest_count : 0, ce ? ce->indexed_rows : 0, overlay_cache_entry_loaded(row.entry),
            row.record.crc, l.live, l.match, contains(row.record, physical) ? 1 : 0);
        first = false;
    }
    overlay_json_put(buffer, size, &used, "]}");
    return used;
}

} // extern "C"
