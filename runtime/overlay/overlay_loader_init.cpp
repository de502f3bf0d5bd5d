// The loader's initialisation and rescans, the BIOS-resident preload and the
// queries answered from the cache index alone.
#include <stdio.h>
#include <string.h>

#include "core/diag_sink.h"
#include "overlay/data_shards.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_native_internal.h"
#include "overlay/overlay_publish.h"
#include "platform/psx_dirs.h"

namespace {

constexpr uint16_t kSpanLoaderRescan = 4;
constexpr uint16_t kSpanDllRegister = 5;

} // namespace

void overlay_bios_resident_preload(void)
{
    int32_t loaded = 0, candidates = 0;
    for (int32_t i = 0; i < g_overlay_cache_count; ++i) {
        const overlay_cache_entry& e = g_overlay_cache[i];
        if (!e.bios_resident || e.manifest_count <= 0 || e.manifest_count != e.indexed_rows || e.suppressed) continue;
        if (overlay_path_loaded(e.path)) continue;
        const uint64_t start = g_psx_diag->host_span_begin();
        const int32_t r = load_one_dll_impl(e.path, nullptr);
        g_psx_diag->host_span_end(kSpanDllRegister, start, r > 0 ? (uint32_t)r : 0);
        if (r > 0) {
            ++loaded;
            candidates += r;
        }
    }
    if (loaded) loader_log("preloaded %d exact-guarded BIOS resident shard(s), %d candidates", loaded, candidates);
}

extern "C" {

void overlay_loader_init(const char* cache_dir, const char* game, uint32_t config_hash)
{
    overlay_range_index_clear();
    overlay_loader_identity& id = g_overlay_id;
    id.active = 0;
    id.root[0] = '\0';
    id.cache_dir[0] = '\0';
    overlay_publish_forget_root();
    if (cache_dir && strlen(cache_dir) < sizeof id.cache_dir) snprintf(id.cache_dir, sizeof id.cache_dir, "%s", cache_dir);
    else if (cache_dir) loader_log("overlay cache directory longer than %d characters: %s", (int)sizeof id.cache_dir - 1,
                                   cache_dir);
    overlay_cache_game_id(game, id.game);
    id.config_hash = config_hash;
    if (id.cache_dir[0] && !psx_path_resolve(id.cache_dir, id.root, sizeof id.root)) id.root[0] = '\0';
    overlay_loader_callbacks();
    if (id.cache_dir[0]) {
        ds_init(id.cache_dir, game);
        overlay_cache_scan();
        overlay_bios_resident_preload();
    }
    overlay_warm_seed();
    overlay_irq_policy_init_from_env();
    overlay_native_init_from_env();
    overlay_shadow_init_from_env();
    id.active = 1;
}

void overlay_loader_rescan(void)
{
    if (!g_overlay_id.active || overlay_loader_load_frozen() || !g_overlay_id.cache_dir[0]) return;
    const uint64_t start = g_psx_diag->host_span_begin();
    overlay_cache_scan();
    overlay_lazy_checked_clear();
    overlay_bios_resident_preload();
    overlay_loader_generation_advance();
    g_psx_diag->host_span_end(kSpanLoaderRescan, start, (uint32_t)g_overlay_cache_count);
}

void overlay_loader_check_cache(uint32_t, uint32_t, const void*) {}

int32_t overlay_loader_has_cached_crc(uint32_t region_base, uint32_t identity)
{
    for (int32_t i = 0; i < g_overlay_cache_count; ++i) {
        const overlay_cache_entry& e = g_overlay_cache[i];
        if (e.region_base != region_base || e.identity != identity || !e.manifest_accepted || e.load_failed) continue;
        if (e.manifest_count <= 0 || e.manifest_count != e.indexed_rows) continue;
        int32_t rows = 0;
        bool all = true;
        for (int32_t r = overlay_lazy_bundle_head(i); r >= 0 && all; r = g_overlay_lazy[r].next_in_module) {
            all = overlay_lazy_row_validate(&g_overlay_lazy[r]) != 0;
            ++rows;
        }
        if (all && rows == e.manifest_count) return 1;
    }
    return 0;
}

int32_t overlay_loader_is_candidate(uint32_t address)
{
    if (!g_overlay_id.active) return 0;
    return overlay_exact_bitmap_test(address & 0x1FFFFFFFu);
}

} // extern "C"

void overlay_loader_test_reset(void)
{
    overlay_warm_reset();
    overlay_candidates_reset();
    overlay_module_tables_reset();
    overlay_cache_reset();
    overlay_irq_policy_reset();
    overlay_native_reset();
    overlay_lazy_reset();
    overlay_shadow_reset();
    loader_log("%s", "");
}
