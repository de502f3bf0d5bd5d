// Cache tree names and path tests. File names and paths come from the disk,
// so every test here is bounded and never trusts a terminator it did not
// check.
#include "overlay/overlay_cache_paths.h"
#include "overlay_codegen_key.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr char kResidentTag[] = "kelvanite bios resident shard v1";

bool is_sep(char c) { return c == '/' || c == '\\'; }

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hex8(const char* s, uint32_t* out)
{
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = hex_value(s[i]);
        if (d < 0) return false;
        v = v << 4 | (uint32_t)d;
    }
    *out = v;
    return true;
}

bool equal_nocase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}

} // namespace

extern "C" {

uint32_t overlay_loader_codegen_hash(void) { return OVERLAY_CODEGEN_HASH; }
const char* overlay_loader_arch_abi(void) { return OVERLAY_ARCH_ABI; }

int psx_overlay_cache_name_parse(const char* name, uint32_t* region_base, uint32_t* identity)
{
    if (!name) return 0;
    const size_t n = strlen(name);
    const size_t suffix = sizeof OVERLAY_MODULE_SUFFIX - 1;
    if (n != 17 + suffix && n != 26 + suffix) return 0;
    if (memcmp(name + n - suffix, OVERLAY_MODULE_SUFFIX, suffix) != 0) return 0;
    uint32_t base, id, extra;
    if (!hex8(name, &base) || name[8] != '_' || !hex8(name + 9, &id)) return 0;
    if (n == 26 + suffix && (name[17] != '_' || !hex8(name + 18, &extra))) return 0;
    if (region_base) *region_base = base;
    if (identity) *identity = id;
    return 1;
}

uint32_t cache_seg_from_path(const char* path)
{
    if (!path) return 0x80000000u;
    const char* end = path + strlen(path);
    const char* file = end;
    while (file > path && !is_sep(file[-1])) --file;
    if (file == path) return 0x80000000u;
    const char* dir_end = file - 1;
    const char* dir = dir_end;
    while (dir > path && !is_sep(dir[-1])) --dir;
    if (dir_end - dir != 9) return 0x80000000u;
    if (equal_nocase(dir, "seg-kuseg", 9)) return 0x00000000u;
    if (equal_nocase(dir, "seg-kseg1", 9)) return 0xA0000000u;
    return 0x80000000u;
}

int cache_companion_path(const char* module_path, const char* suffix, char* out, size_t out_size)
{
    if (!module_path || !suffix || !out) return 0;
    const size_t n = strlen(module_path), s = sizeof OVERLAY_MODULE_SUFFIX - 1;
    if (n < s || memcmp(module_path + n - s, OVERLAY_MODULE_SUFFIX, s) != 0) return 0;
    const size_t stem = n - s, add = strlen(suffix);
    if (stem + add + 1 > out_size) return 0;
    memcpy(out, module_path, stem);
    memcpy(out + stem, suffix, add + 1);
    return 1;
}

int cache_path_is_bios_resident(const char* module_path)
{
    char marker[800];
    if (!cache_companion_path(module_path, ".resident", marker, sizeof marker)) return 0;
    FILE* f = fopen(marker, "rb");
    if (!f) return 0;
    char head[256];
    const size_t got = fread(head, 1, 255, f);
    fclose(f);
    const size_t tag = sizeof kResidentTag - 1;
    for (size_t i = 0; i + tag <= got; ++i)
        if (memcmp(head + i, kResidentTag, tag) == 0) return 1;
    return 0;
}

int cache_path_equal(const char* a, const char* b)
{
    if (!a || !b) return 0;
    const size_t n = strlen(a);
    if (strlen(b) != n) return 0;
    for (size_t i = 0; i < n; ++i) {
        if (is_sep(a[i]) && is_sep(b[i])) continue;
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return 0;
    }
    return 1;
}

int path_component_eq(const char* path, const char* name)
{
    if (!path || !name) return 0;
    const size_t want = strlen(name);
    const char* p = path;
    while (*p) {
        while (is_sep(*p)) ++p;
        const char* start = p;
        while (*p && !is_sep(*p)) ++p;
        if ((size_t)(p - start) == want && equal_nocase(start, name, want)) return 1;
    }
    return 0;
}

int cache_tier_from_path(const char* path)
{
    if (path_component_eq(path, "gcc")) return 2;
    if (path_component_eq(path, "tcc")) return 1;
    return 0;
}

void overlay_cache_game_id(const char* game, char out[OVERLAY_GAME_ID_MAX + 1])
{
    if (!game || !*game) {
        strcpy(out, "UNKNOWN");
        return;
    }
    size_t i = 0;
    for (; game[i] && i < OVERLAY_GAME_ID_MAX; ++i) {
        const unsigned char c = (unsigned char)game[i];
        out[i] = (isalnum(c) && c < 0x80) || c == '-' ? (char)c : '_';
    }
    out[i] = '\0';
}

int overlay_cache_tier_dir(const char* root, const char* game, const char* tier, char* out, size_t out_size)
{
    if (!root || !tier || !out) return 0;
    char id[OVERLAY_GAME_ID_MAX + 1];
    overlay_cache_game_id(game, id);
    const int n = snprintf(out, out_size, "%s/%s/%s/%s", root, id, tier, OVERLAY_ARCH_ABI);
    return n > 0 && (size_t)n < out_size;
}

void overlay_cache_build_name(uint32_t config_hash, char out[40])
{
    snprintf(out, 40, "cg%d_%08x_gc%08x_f%u", OVERLAY_CODEGEN_VERSION, OVERLAY_CODEGEN_HASH, config_hash, 0u);
}

} // extern "C"
