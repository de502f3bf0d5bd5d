// What the loader's units share: its identity, the cache index with the lazy
// manifest index, the candidate table, the image warm-up slots and the trust
// rule for mapping native code. Emulation thread (or start-up's worker
// before the guest runs) unless a comment says otherwise.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "psx_overlay_abi.h"
#include "overlay/overlay_manifest.h"
#include "overlay/overlay_page_lists.h"

// ---- capacities ----
#define OVERLAY_PATH_MAX 768           // cache paths, with terminator
#define OVERLAY_CACHE_DIR_MAX 512
#define OVERLAY_CACHE_IDX_CAP 4096
#define OVERLAY_LAZY_ROW_CAP 65536
#define OVERLAY_LAZY_LINK_CAP 524288
#define OVERLAY_CAND_CAP 32768
#define OVERLAY_CAND_INDEX_SLOTS 65536
#define OVERLAY_RANGE_LINK_CAP 262144
#define OVERLAY_MAX_OWNERS 4096
#define OVERLAY_MAX_LOADED 4096
#define OVERLAY_MAX_PAIRS 4096

// ---- identity ----
struct overlay_loader_identity {
    char cache_dir[OVERLAY_CACHE_DIR_MAX];
    char game[64];            // as cache paths use it
    uint32_t config_hash;
    int32_t active;
    char root[OVERLAY_PATH_MAX]; // cache_dir resolved, "" when it does not resolve
};
extern overlay_loader_identity g_overlay_id;

// ---- trust ----
// 1 when mapping the module at path may run its code: it resolves to a
// regular file under the resolved cache root, and it and every folder from
// the root down to it belong to this user and are written by nobody else.
// Otherwise 0, with a loader message when log is set.
int overlay_cache_trusted(const char* path, int log);
// 1 when folder and every folder from the cache root down to it belong to
// this user and are written by nobody else (folder must lie under the root).
int overlay_cache_folder_private(const char* folder);

// ---- cache index ----
struct overlay_cache_entry {
    uint32_t region_base;
    uint32_t identity;
    uint32_t segment;
    uint64_t mtime;
    int32_t manifest_count;
    int32_t indexed_rows;
    uint8_t tier; // 2 gcc, 1 tcc
    uint8_t manifest_accepted;
    uint8_t load_failed;
    int32_t bios_resident;
    int32_t suppressed; // for candidate shortfall
    int32_t loaded_check; // loaded-path count at the last check, -1 never
    int32_t loaded;
    char path[OVERLAY_PATH_MAX];
};
extern overlay_cache_entry g_overlay_cache[OVERLAY_CACHE_IDX_CAP];
extern int32_t g_overlay_cache_count;

// Index of the entry whose path equals path (cache path rule), or -1.
int32_t overlay_cache_find(const char* path);
// Scans both tiers of the build's cache tree and rebuilds the lazy index.
void overlay_cache_scan(void);
// 1 when the entry's path is in the loaded-module list (memoised).
int32_t overlay_cache_entry_loaded(int32_t entry);

// ---- lazy manifest index ----
struct overlay_lazy_row {
    int32_t entry; // cache entry
    overlay_manifest_entry record;
    uint32_t pagegen;
    uint8_t state; // 255 not yet validated, 0 matches RAM, 1 stale
    int32_t next_in_bucket;
    int32_t next_in_module;
};
extern overlay_lazy_row g_overlay_lazy[OVERLAY_LAZY_ROW_CAP];
extern int32_t g_overlay_lazy_count;
extern int32_t g_overlay_lazy_overflow;
int32_t overlay_lazy_bucket_head(uint32_t address);
int32_t overlay_lazy_bundle_head(int32_t entry);
// Rows linked to a 4 KiB page, copied in insertion order (at most cap).
int32_t overlay_lazy_page_rows(uint32_t page, int32_t* out, int32_t cap);
void overlay_exact_bitmap_set(uint32_t physical);
int32_t overlay_exact_bitmap_test(uint32_t physical);

// ---- candidates ----
struct overlay_candidate {
    uint32_t physical;
    uint32_t segment;
    overlay_function_fn fn;
    uint32_t start[OVERLAY_MAX_RANGES]; // physical
    uint32_t length[OVERLAY_MAX_RANGES];
    uint32_t count;
    uint32_t crc;
    uint32_t pagegen;
    int32_t state; // 0 valid, 1 stale, 2 blacklisted
    uint32_t owner;
    uint8_t tier;
    int32_t next;
    uint32_t agreement;
    int32_t device_touch;
};
enum { OVERLAY_CAND_VALID = 0, OVERLAY_CAND_STALE = 1, OVERLAY_CAND_BLACKLISTED = 2 };

struct overlay_loader_stats {
    int32_t valid;
    uint32_t no_manifest;
    uint64_t overflow;
    uint64_t pair_aliases;
    uint32_t rehashes, rehash_misses, revalidations, invalidations;
    uint64_t stale_blocked;
    uint64_t gen_fastpath;
    uint32_t last_crc;
    uint64_t load_us_last, load_us_max, load_us_total;
};
extern overlay_loader_stats g_overlay_stats;

int32_t overlay_candidate_count(void);
const overlay_candidate* overlay_candidate_at(int32_t index);
// First candidate of the exact-entry chain of a physical address, -1 none.
int32_t overlay_exact_first(uint32_t physical);
// Candidates linked to a 4 KiB page, copied in registration order.
int32_t overlay_range_page_list(uint32_t page, int32_t* out, int32_t cap);
int32_t overlay_range_index_overflowed(void);
int32_t overlay_range_link_count(void);
// The ranges' CRC-32 in RAM now (0 when one lies outside RAM) and their
// page-generation sum; 1 when every range was readable.
int32_t overlay_ranges_live(const uint32_t* start, const uint32_t* length, uint32_t count, uint32_t* live,
                            uint32_t* pagegen);
uint32_t overlay_range_generation(void);
// Lookup-time validation (never for blacklisted ones); exact counts a
// revalidation when a stale candidate passes.
int32_t overlay_candidate_validate(int32_t index, int32_t exact);
// 1 when physical lies inside one of the candidate's ranges, its lowest
// range starts at its entry and it validates (interior entries).
int32_t range_candidate_matches(int32_t index, uint32_t physical);
// Validation of a lazy row with its own state (255 always re-hashes).
int32_t overlay_lazy_row_validate(overlay_lazy_row* row);
// The delay-slot rule over live RAM.
int32_t ranges_delay_slots_hashed(const uint32_t* start, const uint32_t* length, uint32_t count);
// Empties the range page index and the link pool.
void overlay_range_index_clear(void);
// Registers a candidate for a record and its module function; its number,
// or -1 when the table is full.
int32_t overlay_candidate_register(const overlay_manifest_entry& e, overlay_function_fn fn, uint32_t owner,
                                   uint8_t tier);
void overlay_candidates_reset(void);

int32_t overlay_owner_count(void);
int32_t overlay_loaded_count(void);
const char* overlay_loaded_path(int32_t index);
int32_t overlay_path_loaded(const char* path);

// The flush function of a registered module's owner number, or null.
overlay_flush_fn overlay_owner_flush(uint32_t owner);
void overlay_module_tables_reset(void);

// Number of candidates registered (> 0), -1 for a duplicate pair, 0 when
// nothing was registered (a given handle is then released).
int32_t load_one_dll_impl(const char* path, void* handle);

// ---- image warm-up ----
enum { OVERLAY_WARM_IDLE = 0, OVERLAY_WARM_QUEUED = 1, OVERLAY_WARM_MAPPED = 2, OVERLAY_WARM_CANCELLED = 3,
       OVERLAY_WARM_FAILED = -1 };
struct overlay_warm_slot {
    std::atomic<int32_t> state;
    std::atomic<void*> handle;
};
extern overlay_warm_slot g_overlay_warm[OVERLAY_CACHE_IDX_CAP];
extern std::atomic<int32_t> g_overlay_image_warm_pending;
extern std::atomic<int32_t> g_overlay_image_warm_loaded;
extern int32_t g_overlay_warm_capacity_dropped;
// Queues the boot-text modules and starts the warm-up thread.
void overlay_warm_seed(void);
// Cancels a queued slot, or frees the handle a mapped slot holds.
void overlay_warm_release(int32_t entry);
// Every slot released and the capacity-dropped flag set (the candidate
// table is full).
void overlay_warm_drop_all(void);

// ---- loader initialisation state ----
// Loads the BIOS-resident modules of the index that are not loaded yet.
void overlay_bios_resident_preload(void);

// Fresh states for the test hook below.
void overlay_cache_reset(void);
void overlay_warm_reset(void);

// Test hook: forgets every index entry, candidate, owner, pair, loaded path
// and setting, as before the first initialisation. Mapped modules stay
// mapped.
void overlay_loader_test_reset(void);
