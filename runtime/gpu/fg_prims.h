// The frame lists of frame generation: one record per projected triangle a
// real frame drew, the growable list that holds them, and the hash that
// keys their appearance and draw area. Plain data; the list owns its
// storage and nothing else is kept.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FgPrim {
    uint32_t id;        // position of the draw in the frame's command sequence
    uint32_t key;       // appearance key, continued over the relative draw area
    uint32_t view_key;  // hash of the relative draw area alone
    float area[4];      // draw area x1, y1, x2, y2 relative to the frame origin
    uint32_t src[3];    // 3D source vertex identity; 0 = screen-space vertex
    float sx[3];        // screen x relative to the frame origin
    float sy[3];        // screen y relative to the frame origin
    float pos[3][3];    // camera-space x, y, z of the source vertex
    float h[3];         // projection-plane distance used for the vertex
    float dz[3];        // precise depth, 0 when none
} FgPrim;

typedef struct FgPrimList {
    FgPrim* prims;
    uint32_t length;
    uint32_t capacity;
} FgPrimList;

// One source vertex of one view, gathered from a list.
typedef struct FgSourceItem {
    uint32_t src;
    float x, y, z, h;
} FgSourceItem;

enum { FG_HASH_BASIS = 0x811C9DC5u };

void fg_prims_reset(FgPrimList* list);
void fg_prims_free(FgPrimList* list);
// 1, or 0 when the storage cannot grow (the list is then unchanged).
int fg_prims_add(FgPrimList* list, const FgPrim* prim);
// FNV-1a continued from hash over n words, each least significant byte first.
uint32_t fg_hash(uint32_t hash, const uint32_t* words, int n);

#ifdef __cplusplus
}
static_assert(sizeof(FgPrim) == 124, "FgPrim is a 124-byte record");
static_assert(sizeof(FgSourceItem) == 20, "FgSourceItem is a 20-byte record");
#endif
