// The GPU's view of a DMA linked-list walk: the ordering-table rank (empty
// nodes seen so far) and the per-walk prepass state of the widescreen layer.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Rank back to -1 at the start and at the end of a walk.
void gpu_ws_begin_linked_list(void);
void gpu_ws_end_linked_list(void);
// Per-walk prepass from the list's first node, by the widescreen layer's
// list row.
void gpu_ws_prepass_linked_list(uint32_t address);
// Drop the prepass result when the walk sees a node that differs from it.
void gpu_ws_validate_linked_list_header(uint32_t node_address, uint32_t header);
void gpu_ws_validate_linked_list_node(uint32_t node_address, uint32_t word_count);
// Called for every node the walk begins; empty nodes advance the rank.
void gpu_set_gp0_linked_list_node(uint32_t node_address, uint32_t word_count);
// The three above in turn for a node the walk reads whole, then its words
// to words_out(words, count, node_address + 4).
void gpu_ws_linked_list_node_words(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count,
                                   void (*words_out)(const uint32_t*, uint32_t, uint32_t));
// The rank itself (gpu_install's node path without a layer counts it).
extern int32_t gpu_ll_rank;
// Signed rank after a snapshot restore.
void gpu_ws_restore_linked_list_rank(int32_t rank);

int32_t gpu_ws_linked_list_rank(void);
int gpu_ws_linked_list_prepass_valid(void);

// The widescreen layer's side of the walk. The neutral row does nothing;
// the layer installs its own only while a configuration is live, so the
// walk without one pays a compare per node.
typedef struct GpuWsListHooks {
    void (*prepass)(uint32_t address);
    void (*validate_header)(uint32_t node_address, uint32_t header);
    void (*validate_node)(uint32_t node_address, uint32_t word_count);
    // validate_node for a node whose words the walk already holds
    void (*validate_words)(uint32_t node_address, const uint32_t* words, uint32_t count);
    int (*result_valid)(void);
} GpuWsListHooks;
// Installs a complete row; null puts the neutral row back. The installer
// then lets the DMA walk's row follow (gpu_list_row_follow): without a
// layer the walk makes no widescreen call.
void gpu_set_ws_list_hooks(const GpuWsListHooks* hooks);
const GpuWsListHooks* gpu_ws_list_hooks(void);
const GpuWsListHooks* gpu_ws_list_hooks_neutral(void);
// gpu_install's side of the switch: the walk's row with (1) or without
// the layer's calls.
void gpu_list_row_follow(int live);

#ifdef __cplusplus
}
#endif
