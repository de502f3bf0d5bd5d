// Decoding a CRC-named pack's replacement images ahead of play, on several
// threads, into its decode cache as pinned images, within a byte cap that
// the threads share through atomic reservation.
#pragma once
#include <stdint.h>

struct HdTexturePack;

struct HdTexturePreloadReport {
    uint32_t entries; // usable (not ambiguous)
    uint32_t preloaded; // earlier calls included
    uint32_t over_cap;
    uint32_t on_demand; // entries - preloaded - over_cap
    uint32_t worker_errors;
    uint64_t bytes; // pixels of every preloaded image
};

// 1 every usable entry preloaded, 0 some not, -1 null pack, a cap below
// the bytes preloaded already, or a failure outside the jobs. report
// (optional) is zeroed first and filled whenever there is a pack.
int hd_texture_pack_preload(HdTexturePack* pack, uint64_t cap_bytes, int threads, HdTexturePreloadReport* report);
