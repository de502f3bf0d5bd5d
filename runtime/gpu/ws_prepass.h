// The linked-list UI prepass of the X-squash mode: before DMA draws an
// ordering table, a walk over the list in guest RAM picks the 2D elements of
// the top slot that draws (with the panels behind them), groups touching
// ones and anchors each group at the left edge, the centre or the right
// edge of the picture. While the list runs, every node is checked against
// what the walk saw; any difference drops the result. Placement
// (ws_place.cpp) looks items up while GP0 draws them.
// Emulation thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WS_UI_NODES_MAX = 8192, WS_UI_ITEMS_MAX = 2048, WS_UI_RANKDROP_MAX = 8 };

typedef struct WsUiItem {
    uint32_t key;       // family key
    int32_t x, w, y, h; // x relative to the displayed picture
    int32_t anchor;     // native pixels, from grouping
    uint32_t root;      // group representative
    uint32_t src;       // packet key of the packet's address
    uint16_t rank;
    uint8_t op, full_area, centred, loose;
    int32_t vanchor;
    int32_t words;
    uint64_t hash;
} WsUiItem;

// Grouping input and output.
typedef struct WsUiGroupItem {
    uint32_t key;
    int32_t x, w, y, h;
    int32_t anchor;
    uint32_t root;
} WsUiGroupItem;

typedef struct WsUiReject {
    uint32_t opcode, not_axis, degenerate, too_big, cap, rank, stale, backing_panels, enclosed_parts;
} WsUiReject;

// Walk, header and node checks (the DMA walk's hooks).
void ws_ui_prepass_list(uint32_t start);
void ws_ui_validate_header(uint32_t node, uint32_t header);
void ws_ui_validate_node(uint32_t node, uint32_t count);
void ws_ui_validate_words(uint32_t node, const uint32_t* words, uint32_t count);
int ws_ui_result_valid(void);
// Drops the result (cause 1..5) for the packet or node key.
void ws_ui_invalidate(int cause, uint32_t key);
void ws_ui_prepass_drop(void);

// The kept items, in list order.
const WsUiItem* ws_ui_items(int32_t* count);
// The result's dense flag and kept rank (0xFFFF none).
int ws_ui_dense(void);
uint32_t ws_ui_rank(void);
const WsUiReject* ws_ui_rejects(void);
const uint32_t* ws_ui_stale_why(void);  // causes 1..5 at [0..4]

void ws_ui_group_assign(WsUiGroupItem* items, int n, int32_t W, int dense, int in_place);
int32_t ws_ui_anchor_for_bounds(int32_t x, int32_t w, int32_t W);
// The four corners of an axis-aligned box, in any order.
int ws_axis_aligned_quad(const int32_t* xs, const int32_t* ys);
int psx_ws_ui_groups_json(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
