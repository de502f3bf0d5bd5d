// The OpenGL renderer's replacement-image cache as the session reaches it:
// through the registered GL table, so that builds without GL (and runs on
// another renderer) find nothing to clear and nothing cached.
#pragma once

#include <stdint.h>

#include "gpu/gr_neighbours.h"
#include "gpu/render_backend.h"

inline void hd_gl_cache_clear()
{
    const RenderBackend* gl = gl_backend_get();
    if (gl && gl->hd_cache_clear) gl->hd_cache_clear();
}

inline int hd_gl_cache_lookup(uint64_t entry, uint64_t generation, int* width, int* height)
{
    const RenderBackend* gl = gl_backend_get();
    return gl && gl->hd_cache_lookup ? gl->hd_cache_lookup(entry, generation, width, height) : 0;
}
