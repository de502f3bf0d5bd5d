// Growable frame lists and their key hash.
#include "gpu/fg_prims.h"

#include <cstdlib>
#include <cstring>

// Keeps a caller's triangle list in one array that grows by doubling, and hashes 32-bit words for
// keys; a reset keeps the storage, so refilling to the same size allocates nothing.
void fg_prims_reset(FgPrimList* list) { list->length = 0; }

void fg_prims_free(FgPrimList* list)
{
    std::free(list->prims);
    list->prims = nullptr;
    list->length = 0;
    list->capacity = 0;
}

int fg_prims_add(FgPrimList* list, const FgPrim* prim)
{
    if (list->length == list->capacity) {
        // Doubling beyond this would wrap the 32-bit capacity.
        if (list->capacity > UINT32_MAX / 2) return 0;
        const uint32_t cap = list->capacity ? list->capacity * 2 : 1024;
        // Held apart from list->prims, since a failed realloc leaves the old block alive.
        void* grown = std::realloc(list->prims, size_t(cap) * sizeof(FgPrim));
        if (!grown) return 0;
        list->prims = static_cast<FgPrim*>(grown);
        list->capacity = cap;
    }
    std::memcpy(&list->prims[list->length++], prim, sizeof(FgPrim));
    return 1;
}

uint32_t fg_hash(uint32_t hash, const uint32_t* words, int n)
{
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < 4; ++b) hash = (hash ^ ((words[i] >> (8 * b)) & 0xFFu)) * 16777619u;
    return hash;
}
