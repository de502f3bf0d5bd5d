// Loading one overlay module: manifest, capacity, trust and contract checks
// in a fixed order, each refusal with its loader message; then the module's
// exports become candidates. Also the tables that outlive a load: owners
// with their flush functions, the loaded-module list and the registry of
// loaded module pairs. Modules are never unloaded once registered, and a
// refused module file is never deleted (publication may still be writing
// its companion).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_posix.h"
#include "platform/psx_clock.h"

namespace {

// Takes a module from its path to registered candidates and keeps the tables that record the
// outcome. A load reads the manifest, checks capacity, opens the library, checks its exports
// against the manifest and then either registers the functions under a new owner number or, when
// an equal pair is already loaded, notes the path as an alias. Owner numbers index the flush
// table, and the owner count goes up only after functions were registered. Each pair row owns a
// heap copy of its records, freed by the table reset.
struct overlay_loaded_pair {
    uint64_t pair_id;
    overlay_manifest_entry* records;
    int32_t count;
    int32_t tier;
    int32_t provenance;
};

overlay_flush_fn s_dll_flush[OVERLAY_MAX_OWNERS];
int32_t s_owner_count = 0;
char s_loaded_paths[OVERLAY_MAX_LOADED][OVERLAY_PATH_MAX];
int32_t s_loaded_count = 0;
overlay_loaded_pair s_loaded_pairs[OVERLAY_MAX_PAIRS];
int32_t s_pair_count = 0;

// Range starts are compared as physical addresses, so 0x80010000 equals 0xA0010000, while the
// entry address must match with its segment bits. Range order matters, as the CRC is taken over
// the ranges in that order.
bool records_equal(const overlay_manifest_entry& a, const overlay_manifest_entry& b)
{
    if (a.address != b.address || a.crc != b.crc || a.valid != b.valid || a.count != b.count) return false;
    for (uint32_t r = 0; r < a.count; ++r)
        if ((a.start[r] & 0x1FFFFFFFu) != (b.start[r] & 0x1FFFFFFFu) || a.length[r] != b.length[r]) return false;
    return true;
}

// An equal pair id is not enough: tier, provenance and every record must match as well. Returns
// the row's index, or -1.
int32_t loaded_pair_find(const overlay_manifest& m, int32_t tier)
{
    for (int32_t i = 0; i < s_pair_count; ++i) {
        const overlay_loaded_pair& p = s_loaded_pairs[i];
        if (p.pair_id != m.pair_id || p.tier != tier || p.provenance != m.provenance ||
            p.count != (int32_t)m.records.size())
            continue;
        bool same = true;
        for (int32_t r = 0; r < p.count && same; ++r) same = records_equal(p.records[r], m.records[(size_t)r]);
        if (same) return i;
    }
    return -1;
}

// A manifest without a provenance line (0) still qualifies; an unknown or repeated one (-1) does
// not.
bool pair_registrable(const overlay_manifest& m) { return m.has_pair_id && m.provenance != -1; }

// The caller makes sure that a row is free and that there is at least one record. If malloc fails
// the pair goes unrecorded, and an equal module later loads as one of its own.
void pair_add(const overlay_manifest& m, int32_t tier)
{
    const size_t bytes = m.records.size() * sizeof(overlay_manifest_entry);
    auto* copy = static_cast<overlay_manifest_entry*>(malloc(bytes));
    if (!copy) return;
    memcpy(copy, m.records.data(), bytes);
    s_loaded_pairs[s_pair_count++] = {m.pair_id, copy, (int32_t)m.records.size(), tier, m.provenance};
}

uint64_t elapsed_us(uint64_t start)
{
    const uint64_t freq = psx_perf_frequency();
    // Multiplying first keeps the fraction: 25,000 ticks at 10 MHz give 2,500, where dividing
    // first would give 0. A zero frequency yields 0 instead of a division by zero.
    return freq ? (psx_perf_counter() - start) * 1000000ull / freq : 0;
}

// "func_" and eight hexadecimal digits naming a non-zero address.
bool function_export(const char* name, uint32_t* address)
{
    // 5 + 8 = 13 characters, so func_80010000 gives 0x80010000. Digits of either case are
    // accepted.
    if (strlen(name) != 13 || memcmp(name, "func_", 5) != 0) return false;
    uint32_t v = 0;
    for (int i = 5; i < 13; ++i) {
        const char c = name[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | (uint32_t)d;
    }
    *address = v;
    return v != 0;
}

// State for one walk over a module's exports. by_address pairs each entry address with its index
// in the manifest, and that index also selects the flag in registered.
struct ExportWalk {
    const overlay_manifest* manifest;
    std::vector<std::pair<uint32_t, size_t>> by_address; // sorted
    std::vector<bool> registered;
    void* library;
    uint32_t owner;
    uint8_t tier;
    int32_t count;
    uint64_t dropped;
};

// Called once per exported name. Every path returns 0; what happened is left in the walk's fields
// and the shared statistics.
int visit_export(void* user, const char* name)
{
    ExportWalk& w = *static_cast<ExportWalk*>(user);
    uint32_t address;
    if (!function_export(name, &address)) return 0;
    // Index 0 sorts before any other index of the same address, so the search lands on the first
    // record for it.
    auto it = std::lower_bound(w.by_address.begin(), w.by_address.end(), std::make_pair(address, (size_t)0));
    if (it == w.by_address.end() || it->first != address ||
        w.manifest->records[it->second].count == 0) {
        ++g_overlay_stats.no_manifest;
        return 0;
    }
    // Names that differ only in digit case, such as func_8001000C and func_8001000c, lead to one
    // record, which is registered once.
    if (w.registered[it->second]) return 0;
    if (overlay_candidate_count() >= OVERLAY_CAND_CAP) {
        ++g_overlay_stats.overflow;
        ++w.dropped;
        return 0;
    }
    const overlay_manifest_entry& e = w.manifest->records[it->second];
    // The parser puts only the last record through this test, so the earlier ones meet it here. A
    // record that fails is left out, and count then falls short of the manifest.
    if (!man_structurally_valid(&e)) return 0;
    auto fn = reinterpret_cast<overlay_function_fn>(psx_overlay_posix_library_symbol(w.library, name));
    if (!fn) return 0;
    if (overlay_candidate_register(e, fn, w.owner, w.tier) < 0) return 0;
    w.registered[it->second] = true;
    ++w.count;
    return 0;
}

template <typename Fn> Fn module_symbol(void* library, const char* name)
{
    return reinterpret_cast<Fn>(psx_overlay_posix_library_symbol(library, name));
}

} // namespace

int32_t overlay_owner_count(void) { return s_owner_count; }
int32_t overlay_loaded_count(void) { return s_loaded_count; }
const char* overlay_loaded_path(int32_t index)
{
    return index >= 0 && index < s_loaded_count ? s_loaded_paths[index] : nullptr;
}

int32_t overlay_path_loaded(const char* path)
{
    for (int32_t i = 0; i < s_loaded_count; ++i)
        if (cache_path_equal(s_loaded_paths[i], path)) return 1;
    return 0;
}

// Frees the record copies before the pair count is cleared, since the count is what bounds them.
// No library is closed here.
void overlay_module_tables_reset(void)
{
    for (int32_t i = 0; i < s_pair_count; ++i) free(s_loaded_pairs[i].records);
    s_pair_count = 0;
    s_loaded_count = 0;
    s_owner_count = 0;
    memset(s_dll_flush, 0, sizeof s_dll_flush);
}

// Returns the number of candidates registered, -1 for an alias of a loaded pair, or 0 when nothing
// was loaded. A non-null handle is an already opened library that this function takes over: a
// refusal closes it.
int32_t load_one_dll_impl(const char* path, void* handle)
{
    // Captures handle by reference, so it also closes a library opened further down, once handle
    // has been set to it.
    auto refuse = [&](int32_t result) {
        if (handle) psx_overlay_posix_library_close(handle);
        return result;
    };
    if (!path) return refuse(0);
    if (s_loaded_count >= OVERLAY_MAX_LOADED) {
        loader_log("*** LOADED-DLL TABLE FULL (%d): refusing %s -- its region stays interpreted. Raise MAX_LOADED_DLLS.",
                   OVERLAY_MAX_LOADED, path);
        return refuse(0);
    }
    const int32_t entry = overlay_cache_find(path);
    // The cache index's tier wins; the path is consulted only for a module that has no row there.
    const uint8_t tier = entry >= 0 ? g_overlay_cache[entry].tier : (uint8_t)cache_tier_from_path(path);
    const uint64_t started = psx_perf_counter();

    char manifest_path[OVERLAY_PATH_MAX + 8];
    overlay_manifest m;
    if (!cache_companion_path(path, ".ranges", manifest_path, sizeof manifest_path))
        snprintf(manifest_path, sizeof manifest_path, "%s", path);
    if (!overlay_manifest_read(manifest_path, &m)) {
        loader_log("no/empty manifest %s \xE2\x80\x94 DLL left to interpreter", manifest_path);
        return refuse(0);
    }
    const uint32_t folder_segment = cache_seg_from_path(path);
    if (m.segment != folder_segment) {
        loader_log("manifest %s names segment 0x%08X, not its directory's 0x%08X -- DLL left to interpreter",
                   manifest_path, m.segment, folder_segment);
        return refuse(0);
    }

    const int32_t manifest_count = (int32_t)m.records.size();
    // An equal pair needs no new candidate slots, so it skips the capacity check below.
    const bool equal_pair_loaded = pair_registrable(m) && loaded_pair_find(m, tier) >= 0;
    if (entry >= 0 && !equal_pair_loaded) {
        overlay_cache_entry& ce = g_overlay_cache[entry];
        int32_t needed = manifest_count;
        const bool table_full = overlay_candidate_count() >= OVERLAY_CAND_CAP;
        if (table_full) {
            if (ce.suppressed) return refuse(0);
            // Falls back from indexed rows to the manifest count to 1, so needed is not zero even
            // when the row holds no counts.
            needed = ce.indexed_rows ? ce.indexed_rows : ce.manifest_count ? ce.manifest_count : 1;
        }
        const int32_t free_slots = OVERLAY_CAND_CAP - overlay_candidate_count();
        if (ce.suppressed) return refuse(0);
        // With 100 records and 60 free slots, overflow grows by 100 and the row is suppressed.
        // Later attempts then return early without counting or logging again.
        if (free_slots < needed) {
            if (table_full && !g_overlay_warm_capacity_dropped) overlay_warm_drop_all();
            else overlay_warm_release(entry);
            g_overlay_stats.overflow += (uint64_t)needed;
            ce.suppressed = 1;
            loader_log("*** CANDIDATE TABLE SHORTFALL (%d): suppressing %s (%d manifest candidates, %d slots remain); "
                       "native coverage is falling back to the interpreter",
                       OVERLAY_CAND_CAP, path, needed, free_slots);
            return refuse(0);
        }
    }

    // Mapping runs the module's code: only files the user alone controls.
    if (!overlay_cache_trusted(path, 1)) return refuse(0);
    void* library = handle;
    if (!library) {
        char why[200];
        library = psx_overlay_posix_library_open(path, why, sizeof why);
        if (!library) {
            loader_log("dlopen(%s) failed: %s", path, why);
            return 0;
        }
    }
    // Without this assignment, a refusal below would leave a library opened here mapped.
    handle = library; // refusals from here on release it

    const auto abi = module_symbol<overlay_abi_fn>(library, "overlay_abi");
    const uint32_t abi_value = abi ? abi() : 0;
    // Checked before the other exports are used, because their signatures depend on the ABI. A
    // missing export is reported as 0x0.
    if (!abi || abi_value != PSX_OVERLAY_ABI) {
        loader_log("ABI/flavor mismatch in %s: dll=0x%X runtime=0x%X \xE2\x80\x94 rejecting without pathname deletion",
                   path, abi_value, PSX_OVERLAY_ABI);
        return refuse(0);
    }
    const auto pair_id = module_symbol<overlay_pair_id_fn>(library, "overlay_pair_id");
    // Both sides must agree: either module and manifest carry the same id, or neither has one. A
    // module without the export is refused if its manifest has a P line.
    if (pair_id ? !m.has_pair_id || pair_id() != m.pair_id : m.has_pair_id != 0) {
        loader_log("DLL/manifest pair mismatch in %s -- rejecting without deleting (publication may be in progress)", path);
        return refuse(0);
    }
    const auto init = module_symbol<overlay_init_fn>(library, "overlay_init");
    if (!init) {
        loader_log("no overlay_init in %s", path);
        return refuse(0);
    }
    // Each record needs its export before init runs, so an incomplete module is refused whole. The
    // lookup uses upper-case digits, and names are case-sensitive.
    for (const overlay_manifest_entry& e : m.records) {
        char name[16];
        snprintf(name, sizeof name, "func_%08X", e.address);
        if (!psx_overlay_posix_library_symbol(library, name)) {
            loader_log("manifest/export mismatch in %s: missing %s -- rejecting whole DLL", path, name);
            return refuse(0);
        }
    }
    const auto flush = module_symbol<overlay_flush_fn>(library, "overlay_flush_cycles");
    if (!flush) {
        loader_log("no ABI-v11 cycle flush export in %s", path);
        return refuse(0);
    }

    int32_t result = 0;
    // The duplicate has passed the same export checks by now. Its library is closed without init
    // being called, and the candidates of the earlier module serve in its place.
    if (equal_pair_loaded) {
        ++g_overlay_stats.pair_aliases;
        loader_log("validated duplicate overlay pair in %s -- reusing canonical candidate bundle", path);
        psx_overlay_posix_library_close(library);
        result = -1;
    } else {
        if (s_owner_count >= OVERLAY_MAX_OWNERS) {
            loader_log("overlay DLL owner table full for %s", path);
            return refuse(0);
        }
        // This also covers modules without a cache row, which skipped the earlier capacity check.
        // A pair goes in only if all its records fit.
        if (OVERLAY_CAND_CAP - overlay_candidate_count() < manifest_count) {
            g_overlay_stats.overflow += (uint64_t)manifest_count;
            loader_log("*** CANDIDATE TABLE SHORTFALL (%d): rejecting complete %s pair (%d manifest candidates); "
                       "native coverage is falling back to the interpreter",
                       OVERLAY_CAND_CAP, path, manifest_count);
            return refuse(0);
        }
        // A call without a visitor only asks whether the exports can be listed, so a failure shows
        // before init has run.
        if (psx_overlay_posix_library_entry(library, nullptr, nullptr) < 0) {
            loader_log("no export dir in %s", path);
            return refuse(0);
        }
        // Hands over the callback table before any function of the module becomes a candidate that
        // could be called.
        init(overlay_loader_callbacks());
        // The number is provisional: overlay_owner_flush returns null for it until the count is
        // raised at the end.
        const uint32_t owner = (uint32_t)s_owner_count;
        s_dll_flush[owner] = flush;

        ExportWalk walk{&m, {}, std::vector<bool>(m.records.size(), false), library, owner, tier, 0, 0};
        walk.by_address.reserve(m.records.size());
        for (size_t i = 0; i < m.records.size(); ++i) walk.by_address.emplace_back(m.records[i].address, i);
        std::sort(walk.by_address.begin(), walk.by_address.end());
        psx_overlay_posix_library_entry(library, visit_export, &walk);

        // Only a complete load is recorded. If one of 12 records failed to register, a later equal
        // module must not be closed as a duplicate of this one.
        if (pair_registrable(m) && walk.count == manifest_count && walk.count > 0 && s_pair_count < OVERLAY_MAX_PAIRS &&
            loaded_pair_find(m, tier) < 0)
            pair_add(m, tier);
        if (walk.dropped == 0)
            loader_log("loaded %s -> %d candidates (%u no-manifest)", path, walk.count, g_overlay_stats.no_manifest);
        else
            loader_log("*** CANDIDATE TABLE FULL (%d): loaded %s -> %d registered, %llu dropped; native coverage is "
                       "falling back to the interpreter. Raise CAND_CAP.",
                       OVERLAY_CAND_CAP, path, walk.count, (unsigned long long)walk.dropped);
        // With no candidate registered, the library can be closed and its flush slot cleared. The
        // result is 0, so neither the path nor the owner number is kept.
        if (walk.count == 0) {
            s_dll_flush[owner] = nullptr;
            psx_overlay_posix_library_close(library);
        }
        result = walk.count;
    }

    // Aliases and loads that registered nothing are timed as well; refusals have returned before
    // this point.
    const uint64_t us = elapsed_us(started);
    g_overlay_stats.load_us_last = us;
    g_overlay_stats.load_us_max = std::max(g_overlay_stats.load_us_max, us);
    g_overlay_stats.load_us_total += us;
    // An alias (-1) is listed too, so overlay_path_loaded finds it, but it takes no owner number.
    // The loaded count can therefore run ahead of the owner count. The check at the top guarantees
    // a free path slot.
    if (result != 0) {
        overlay_loader_generation_advance();
        snprintf(s_loaded_paths[s_loaded_count++], OVERLAY_PATH_MAX, "%s", path);
        if (result > 0) ++s_owner_count;
    }
    return result;
}

// Null for an owner number not yet in use, so callers must test the result.
overlay_flush_fn overlay_owner_flush(uint32_t owner)
{
    return owner < (uint32_t)s_owner_count ? s_dll_flush[owner] : nullptr;
}
