// The overlay loader's state for the inspection server, the crash report,
// the performance snapshot and the self-check: plain queries whose
// out-parameters may all be null, and JSON dumps into caller buffers that
// return the length formatted. None of them changes the loader. Counters
// are read without a lock, so another thread sees values of slightly
// different moments.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Texts are cut to size - 1 characters and terminated; the checked regions
// are copied up to capacity when both regions and copied are given.
void overlay_loader_get_status(int32_t* active, int32_t* valid, int32_t* checked_regions, char* cache_dir,
                               int32_t cache_dir_size, char* game, int32_t game_size, uint32_t* regions,
                               int32_t capacity, int32_t* copied, uint32_t* last_crc, int32_t* last_file_found);
void overlay_loader_get_counters(int32_t* modules, uint32_t* invalidations, uint32_t* no_manifest,
                                 uint64_t* native_calls, uint64_t* interpreted, uint64_t* stale_blocked,
                                 uint32_t* last_write_pc, uint32_t* last_write_address, uint32_t* last_write_size,
                                 int32_t* modules_again, uint32_t* revalidations);
void overlay_loader_get_load_timing(uint64_t* total_us, uint64_t* max_us, uint64_t* last_us);
void overlay_loader_get_reload_debug(int32_t* valid, uint32_t* blacklisted, int32_t* candidates, int32_t* modules,
                                     uint32_t* last_crc, uint32_t* rehashes, uint32_t* rehash_misses,
                                     uint32_t* last_crc_again);
int32_t overlay_loader_registered_count(void);
uint64_t overlay_loader_gen_fastpath(void);
int32_t overlay_loader_range_link_count(void);
int32_t overlay_loader_range_index_overflow(void);
int32_t overlay_loader_lazy_manifest_count(void);
int32_t overlay_loader_lazy_manifest_overflow(void);
uint64_t overlay_loader_candidate_overflow(void);
uint64_t overlay_loader_pair_aliases(void);
uint64_t overlay_loader_segment_native(void);
uint64_t overlay_loader_segment_alias_interp(void);

int32_t overlay_loader_dump_native_ring(char* buffer, int32_t size);
int32_t overlay_loader_dump_candidates(char* buffer, int32_t size);
int32_t overlay_loader_dump_candidates_at(uint32_t address, char* buffer, int32_t size);
int32_t overlay_loader_dump_lazy_at(uint32_t address, char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif
