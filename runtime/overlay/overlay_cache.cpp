// The overlay cache scan: the index of every module file of this build (both
// compiler tiers, every segment folder), the once-per-folder sweep of
// modules of another ABI, the lazy manifest index that maps guest addresses
// and RAM pages to the functions some module could provide, the exact-entry
// bitmap, and the trust rule for mapping a module. Module files are read
// here and never written, deleted or repaired.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "psx_memory.h"
#include "core/dirty_ram.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_posix.h"
#include "overlay/overlay_switches.h"
#include "platform/psx_dirs.h"

overlay_loader_identity g_overlay_id;
overlay_cache_entry g_overlay_cache[OVERLAY_CACHE_IDX_CAP];
int32_t g_overlay_cache_count = 0;
overlay_lazy_row g_overlay_lazy[OVERLAY_LAZY_ROW_CAP];
int32_t g_overlay_lazy_count = 0;
int32_t g_overlay_lazy_overflow = 0;

namespace {

constexpr int kMaxSwept = 64;

int32_t s_lazy_entry_head[65536];
int32_t s_lazy_bundle_head[OVERLAY_CACHE_IDX_CAP];
overlay_page_link s_lazy_range_links[OVERLAY_LAZY_LINK_CAP];
overlay_page_lists s_lazy_pages = {{}, {}, s_lazy_range_links, OVERLAY_LAZY_LINK_CAP, 0, 0};
uint32_t s_exact_entry_bitmap[(OVERLAY_PHYS_LIMIT >> 2) / 32];
char s_swept[kMaxSwept][OVERLAY_PATH_MAX];
int32_t s_swept_count = 0;
bool s_lazy_ready = false; // the heads hold -1 once the first rebuild ran

uint32_t bucket_of(uint32_t address) { return (address * 0x9E3779B1u) & 0xFFFFu; }

const char* cache_root()
{
    if (!g_overlay_id.root[0] && g_overlay_id.cache_dir[0])
        if (!psx_path_resolve(g_overlay_id.cache_dir, g_overlay_id.root, sizeof g_overlay_id.root))
            g_overlay_id.root[0] = '\0';
    return g_overlay_id.root;
}

// resolved lies in (or is) the resolved root: a byte-exact prefix that ends
// at a separator.
bool under_root(const char* resolved, bool allow_root)
{
    const char* root = cache_root();
    const size_t n = strlen(root);
    if (n == 0 || strncmp(resolved, root, n) != 0) return false;
    return resolved[n] == '/' || (allow_root && resolved[n] == '\0');
}

// The folder of the module at entry, as the index wrote it.
bool in_folder(const char* path, const char* folder)
{
    const size_t n = strlen(folder);
    return strncmp(path, folder, n) == 0 && path[n] == '/' && !strchr(path + n + 1, '/');
}

struct IndexWalk {
    const char* dir;
    uint32_t segment;
    uint8_t tier;
    bool full;
};

int index_file(void* user, const char* name)
{
    IndexWalk& w = *static_cast<IndexWalk*>(user);
    uint32_t base, identity;
    if (!psx_overlay_cache_name_parse(name, &base, &identity)) return 0;
    if (g_overlay_cache_count >= OVERLAY_CACHE_IDX_CAP) {
        loader_log("*** CACHE INDEX FULL (%d): further DLLs in %s are being IGNORED \xE2\x80\x94 their regions will "
                   "run interpreted. Raise CACHE_IDX_CAP.",
                   OVERLAY_CACHE_IDX_CAP, w.dir);
        w.full = true;
        return 1;
    }
    char path[OVERLAY_PATH_MAX];
    const int n = snprintf(path, sizeof path, "%s/%s", w.dir, name);
    if (n < 0 || (size_t)n >= sizeof path || overlay_cache_find(path) >= 0) return 0;
    overlay_cache_entry& e = g_overlay_cache[g_overlay_cache_count++];
    e = overlay_cache_entry{};
    e.region_base = base;
    e.identity = identity;
    e.segment = w.segment;
    e.mtime = psx_path_mtime(path);
    e.tier = w.tier;
    e.loaded_check = -1;
    memcpy(e.path, path, (size_t)n + 1);
    e.bios_resident = cache_path_is_bios_resident(path);
    return 0;
}

// false when the folder was refused (not this user's own).
bool index_dir(const char* dir, uint8_t tier)
{
    if (!psx_path_is_dir(dir)) return false;
    if (!overlay_cache_folder_private(dir)) {
        loader_log("cache folder %s is not this user's own or may be written by others -- its DLLs stay interpreted", dir);
        return false;
    }
    IndexWalk w{dir, cache_seg_from_path((std::string(dir) + "/x").c_str()), tier, false};
    psx_overlay_posix_scan_cache_dir(dir, index_file, &w);
    return true;
}

void remove_entry(int32_t i)
{
    const int32_t last = --g_overlay_cache_count;
    if (i != last) g_overlay_cache[i] = g_overlay_cache[last];
}

// A module of this ABI: valid manifest, trusted file, answers overlay_abi.
bool answers_abi(const char* path)
{
    char manifest[OVERLAY_PATH_MAX + 8];
    overlay_manifest m;
    if (!cache_companion_path(path, ".ranges", manifest, sizeof manifest) || !overlay_manifest_read(manifest, &m))
        return false;
    if (!overlay_cache_trusted(path, 0)) return false;
    void* library = psx_overlay_posix_library_open(path, nullptr, 0);
    if (!library) return false;
    const auto abi = reinterpret_cast<overlay_abi_fn>(psx_overlay_posix_library_symbol(library, "overlay_abi"));
    const bool ok = abi && abi() == PSX_OVERLAY_ABI;
    psx_overlay_posix_library_close(library);
    return ok;
}

void sweep_dir(const char* dir)
{
    for (int32_t i = 0; i < s_swept_count; ++i)
        if (!strcmp(s_swept[i], dir)) return;
    if (s_swept_count < kMaxSwept) snprintf(s_swept[s_swept_count++], OVERLAY_PATH_MAX, "%s", dir);
    char marker[OVERLAY_PATH_MAX + 32];
    snprintf(marker, sizeof marker, "%s/.abi_%08x.ok", dir, PSX_OVERLAY_ABI);
    if (psx_path_is_file(marker)) return;
    int32_t removed = 0, kept = 0;
    for (int32_t i = 0; i < g_overlay_cache_count;) {
        if (!in_folder(g_overlay_cache[i].path, dir)) {
            ++i;
            continue;
        }
        if (answers_abi(g_overlay_cache[i].path)) {
            ++kept;
            ++i;
        } else {
            remove_entry(i);
            ++removed;
        }
    }
    if (removed) loader_log("abi preflight: rejected %d stale DLL(s), kept %d in %s", removed, kept, dir);
    psx_file_touch(marker);
}

void scan_build(const char* build, uint8_t tier)
{
    if (index_dir(build, tier)) sweep_dir(build);
    for (const char* seg : {"seg-kuseg", "seg-kseg1"}) {
        const std::string dir = std::string(build) + "/" + seg;
        if (index_dir(dir.c_str(), tier)) sweep_dir(dir.c_str());
    }
}

void lazy_rebuild()
{
    memset(s_exact_entry_bitmap, 0, sizeof s_exact_entry_bitmap);
    g_overlay_lazy_count = 0;
    g_overlay_lazy_overflow = 0;
    memset(s_lazy_entry_head, 0xFF, sizeof s_lazy_entry_head);
    memset(s_lazy_bundle_head, 0xFF, sizeof s_lazy_bundle_head);
    overlay_pages_clear(&s_lazy_pages);
    s_lazy_ready = true;
    for (int32_t i = 0; i < g_overlay_cache_count && !g_overlay_lazy_overflow; ++i) {
        overlay_cache_entry& ce = g_overlay_cache[i];
        ce.manifest_count = 0;
        ce.indexed_rows = 0;
        ce.manifest_accepted = 0;
        char manifest_path[OVERLAY_PATH_MAX + 8];
        overlay_manifest m;
        if (!cache_companion_path(ce.path, ".ranges", manifest_path, sizeof manifest_path) ||
            !overlay_manifest_read(manifest_path, &m))
            continue;
        if (m.segment != ce.segment) {
            loader_log("manifest %s names segment 0x%08X, its directory 0x%08X -- left to the interpreter",
                       manifest_path, m.segment, ce.segment);
            continue;
        }
        ce.manifest_accepted = 1;
        ce.manifest_count = (int32_t)m.records.size();
        for (const overlay_manifest_entry& rec : m.records) {
            if (!rec.valid || rec.count == 0) continue;
            overlay_exact_bitmap_set(rec.address & 0x1FFFFFFFu);
            if (g_overlay_lazy_count >= OVERLAY_LAZY_ROW_CAP) {
                g_overlay_lazy_overflow = 1;
                break;
            }
            const int32_t row = g_overlay_lazy_count++;
            overlay_lazy_row& r = g_overlay_lazy[row];
            const uint32_t bucket = bucket_of(rec.address);
            r = {i, rec, 0, 255, s_lazy_entry_head[bucket], s_lazy_bundle_head[i]};
            s_lazy_entry_head[bucket] = row;
            s_lazy_bundle_head[i] = row;
            ++ce.indexed_rows;
            for (uint32_t k = 0; k < rec.count && !g_overlay_lazy_overflow; ++k) {
                const uint32_t start = rec.start[k] & 0x1FFFFFFFu, length = rec.length[k];
                if (start >= OVERLAY_PHYS_LIMIT || length == 0) continue;
                if ((uint64_t)start + length <= g_psx_ram_size) overlay_watch_set_range(start & g_psx_ram_mask, length);
                if (!overlay_pages_link(&s_lazy_pages, row, start, length)) g_overlay_lazy_overflow = 1;
            }
            if (g_overlay_lazy_overflow) break;
        }
    }
    for (int32_t c = 0; c < overlay_candidate_count(); ++c) overlay_exact_bitmap_set(overlay_candidate_at(c)->physical);
}

struct MismatchWalk {
    const char* tier;
    const char* expected;
};

int note_mismatch(void* user, const char* found)
{
    const MismatchWalk& w = *static_cast<const MismatchWalk*>(user);
    loader_log("*** OVERLAY CACHE HASH MISMATCH: this build reads %s/%s but shards exist under %s/%s. The autocompile is "
               "writing to a DIFFERENT codegen/config hash than this runtime reads -> ALL overlays run INTERPRETED "
               "(slow). Fix overlay_autocompile_cmd's --deduzoiler/--runtime-include to match THIS build's framework.",
               w.tier, w.expected, w.tier, found);
    return 0;
}

void print_inventory()
{
    fprintf(stderr, "overlay cache scan: %d shared library file(s) indexed [arch=%s]\n", g_overlay_cache_count,
            OVERLAY_ARCH_ABI);
    for (int32_t i = 0; i < g_overlay_cache_count; ++i) {
        const overlay_cache_entry& e = g_overlay_cache[i];
        const char* slash = strrchr(e.path, '/');
        fprintf(stderr, "  [%d] %s (region=0x%08X, functions=%d%s)\n", i, slash ? slash + 1 : e.path, e.region_base,
                e.indexed_rows, e.bios_resident ? ", BIOS-resident" : "");
    }
    fflush(stderr);
}

} // namespace

int overlay_cache_folder_private(const char* folder)
{
    char resolved[OVERLAY_PATH_MAX];
    if (!psx_path_resolve(folder, resolved, sizeof resolved) || !under_root(resolved, true)) return 0;
    std::string walk = cache_root();
    if (!psx_path_private(walk.c_str())) return 0;
    for (const char* p = resolved + walk.size(); *p;) {
        const char* next = strchr(p + 1, '/');
        const size_t n = next ? (size_t)(next - p) : strlen(p);
        walk.append(p, n);
        if (!psx_path_private(walk.c_str())) return 0;
        p += n;
    }
    return 1;
}

int overlay_cache_trusted(const char* path, int log)
{
    char resolved[OVERLAY_PATH_MAX];
    if (!path || !psx_path_resolve(path, resolved, sizeof resolved) || !under_root(resolved, false)) {
        if (log) loader_log("%s lies outside the overlay cache %s -- DLL left to interpreter", path ? path : "(null)",
                            g_overlay_id.cache_dir);
        return 0;
    }
    char folder[OVERLAY_PATH_MAX];
    memcpy(folder, resolved, sizeof folder);
    *strrchr(folder, '/') = '\0';
    if (!overlay_cache_folder_private(folder)) {
        if (log) loader_log("cache folder %s is not this user's own or may be written by others -- DLL left to interpreter",
                            folder);
        return 0;
    }
    if (!psx_path_is_file(resolved) || !psx_path_private(resolved)) {
        if (log) loader_log("%s is not this user's own file or may be written by others -- DLL left to interpreter", path);
        return 0;
    }
    return 1;
}

int32_t overlay_cache_find(const char* path)
{
    for (int32_t i = 0; i < g_overlay_cache_count; ++i)
        if (cache_path_equal(g_overlay_cache[i].path, path)) return i;
    return -1;
}

int32_t overlay_cache_entry_loaded(int32_t entry)
{
    if (entry < 0 || entry >= g_overlay_cache_count) return 0;
    overlay_cache_entry& e = g_overlay_cache[entry];
    if (e.loaded_check != overlay_loaded_count()) {
        e.loaded = overlay_path_loaded(e.path);
        e.loaded_check = overlay_loaded_count();
    }
    return e.loaded;
}

void overlay_cache_scan(void)
{
    char build[40];
    overlay_cache_build_name(g_overlay_id.config_hash, build);
    static const struct {
        const char* name;
        uint8_t tier;
    } kTiers[] = {{"gcc", 2}, {"tcc", 1}};
    for (const auto& t : kTiers) {
        char tier_dir[OVERLAY_PATH_MAX];
        if (!overlay_cache_tier_dir(g_overlay_id.cache_dir, g_overlay_id.game, t.name, tier_dir, sizeof tier_dir)) continue;
        scan_build((std::string(tier_dir) + "/" + build).c_str(), t.tier);
    }
    for (int32_t i = 0; i < g_overlay_cache_count; ++i)
        g_overlay_cache[i].bios_resident = cache_path_is_bios_resident(g_overlay_cache[i].path);
    lazy_rebuild();
    if (g_overlay_cache_count == 0) {
        for (const auto& t : kTiers) {
            char tier_dir[OVERLAY_PATH_MAX];
            if (!overlay_cache_tier_dir(g_overlay_id.cache_dir, g_overlay_id.game, t.name, tier_dir, sizeof tier_dir))
                continue;
            MismatchWalk w{t.name, build};
            psx_overlay_posix_find_other_cache_tag(tier_dir, build, note_mismatch, &w);
        }
    }
    if (overlay_switch_flag(PSX_SW_OVERLAY_CACHE_INVENTORY)) print_inventory();
}

int32_t overlay_lazy_bucket_head(uint32_t address) { return s_lazy_ready ? s_lazy_entry_head[bucket_of(address)] : -1; }

int32_t overlay_lazy_bundle_head(int32_t entry)
{
    return s_lazy_ready && entry >= 0 && entry < OVERLAY_CACHE_IDX_CAP ? s_lazy_bundle_head[entry] : -1;
}

int32_t overlay_lazy_page_rows(uint32_t page, int32_t* out, int32_t cap)
{
    return s_lazy_ready ? overlay_pages_list(&s_lazy_pages, page, out, cap) : 0;
}

void overlay_exact_bitmap_set(uint32_t physical)
{
    if ((physical & 3u) || physical >= OVERLAY_PHYS_LIMIT) return;
    const uint32_t word = physical >> 2;
    s_exact_entry_bitmap[word >> 5] |= 1u << (word & 31u);
}

int32_t overlay_exact_bitmap_test(uint32_t physical)
{
    if ((physical & 3u) || physical >= OVERLAY_PHYS_LIMIT) return 0;
    const uint32_t word = physical >> 2;
    return (s_exact_entry_bitmap[word >> 5] >> (word & 31u)) & 1u;
}

void overlay_cache_reset(void)
{
    g_overlay_cache_count = 0;
    s_swept_count = 0;
    lazy_rebuild();
    g_overlay_id = overlay_loader_identity{};
}
