// Preloading a hash-named pack's replacement images into its decode cache
// on several threads, within a byte cap shared by atomic reservation, so
// the first draws of a scene need not wait for decoding. Preloaded images
// are never evicted.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <functional>

struct DuckTexturePack;

struct DuckTexturePreloadStats {
    uint32_t candidates; // entries not ambiguous
    uint32_t preloaded; // of them preloaded now, earlier calls included
    uint32_t over_cap;
    uint32_t failed; // candidates - preloaded - over_cap
    uint32_t worker_errors; // per-image steps that ended by an exception
    uint64_t bytes; // RGBA bytes of every preloaded image
};

// 1 all candidates preloaded, 0 some not, -1 null pack, cap below the
// bytes preloaded already, or a failed merge. stats may be null.
int duck_texture_pack_preload(DuckTexturePack* pack, uint64_t cap, int threads, DuckTexturePreloadStats* stats);

namespace psx_texpreload {

// step(i) for every i below count, on up to `threads` threads (the caller
// one of them) sharing one counter; a step that throws is counted and the
// loop goes on. The number of steps that threw.
uint32_t run(size_t count, int threads, const std::function<void(size_t)>& step);

} // namespace psx_texpreload
