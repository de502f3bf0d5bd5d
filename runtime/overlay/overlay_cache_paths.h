// Names in the overlay cache: the tree keyed by game, compiler tier,
// architecture, code generator and configuration, module file names with
// their region base and identity, the segment a module's folder stands for,
// the manifest and BIOS-resident companions of a module, and the path tests
// the loader uses on all of them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_CODEGEN_VERSION 18
#define OVERLAY_ARCH_ABI "linux-x64"
#define OVERLAY_MODULE_SUFFIX ".so"
#define OVERLAY_MODULE_PATTERN "*_*.so"
#define OVERLAY_GAME_ID_MAX 63

// The code generator's key: taken by the build over the generator's sources
// and the runtime headers generated code includes, so it changes with them.
uint32_t overlay_loader_codegen_hash(void);
const char* overlay_loader_arch_abi(void);

// 1 when name is XXXXXXXX_YYYYYYYY.so or XXXXXXXX_YYYYYYYY_ZZZZZZZZ.so
// (eight hexadecimal digits of either case per group), with the region
// base X and identity Y; 0 otherwise, a null name included.
int psx_overlay_cache_name_parse(const char* name, uint32_t* region_base, uint32_t* identity);

// Segment base a module path stands for, from the folder holding it:
// "seg-kuseg" 0x00000000, "seg-kseg1" 0xA0000000 (either case), else
// 0x80000000.
uint32_t cache_seg_from_path(const char* path);

// 1 when the module's ".resident" companion starts with the BIOS-resident
// tag within its first 255 bytes.
int cache_path_is_bios_resident(const char* module_path);

// Same length, same characters ignoring case, "/" and "\" alike.
int cache_path_equal(const char* a, const char* b);
// 1 when a component of path between separators is name (ignoring case).
int path_component_eq(const char* path, const char* name);
// Tier of a module path outside the index: a "gcc" component 2, "tcc" 1,
// else 0.
int cache_tier_from_path(const char* path);

// The module path with its final ".so" replaced by suffix (".ranges",
// ".resident"); 0 when path does not end in ".so" or out is too small.
int cache_companion_path(const char* module_path, const char* suffix, char* out, size_t out_size);

// The game identifier as cache paths use it: letters, digits and "-" kept,
// every other byte "_", at most 63 characters, "UNKNOWN" when null or
// empty. out must hold 64 bytes.
void overlay_cache_game_id(const char* game, char out[OVERLAY_GAME_ID_MAX + 1]);

// "<root>/<game>/<tier>/linux-x64" with the sanitised game; 0 when it does
// not fit.
int overlay_cache_tier_dir(const char* root, const char* game, const char* tier, char* out, size_t out_size);
// "cg18_<code generator key>_gc<config hash>_f0", the build folder's name.
void overlay_cache_build_name(uint32_t config_hash, char out[40]);

#ifdef __cplusplus
}
#endif
