// Ordering-table rank and prepass state seen by the GPU during a DMA walk.
#include "gpu/gpu_ws_ll_hooks.h"

namespace {
int32_t s_ll_rank = -1;
// Set only by a prepass that classified the list; nothing produces one yet.
int s_prepass_valid = 0;
}

void gpu_ws_begin_linked_list(void) { s_ll_rank = -1; }
void gpu_ws_end_linked_list(void) { s_ll_rank = -1; }

void gpu_ws_prepass_linked_list(uint32_t) {
    s_prepass_valid = 0;
}

void gpu_ws_validate_linked_list_header(uint32_t, uint32_t) {
    // Without a recorded prepass there is nothing to compare against.
}

void gpu_ws_validate_linked_list_node(uint32_t, uint32_t) {}

void gpu_set_gp0_linked_list_node(uint32_t, uint32_t word_count) {
    if (word_count == 0) s_ll_rank++;
}

// The hooks inlined, the words' call a jump.
void gpu_ws_linked_list_node_words(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count,
                                   void (*words_out)(const uint32_t*, uint32_t, uint32_t)) {
    gpu_ws_validate_linked_list_header(node_address, header);
    gpu_ws_validate_linked_list_node(node_address, count);
    gpu_set_gp0_linked_list_node(node_address, count);
    words_out(words, count, node_address + 4);
}

void gpu_ws_restore_linked_list_rank(int32_t rank) { s_ll_rank = rank; }

int32_t gpu_ws_linked_list_rank(void) { return s_ll_rank; }
int gpu_ws_linked_list_prepass_valid(void) { return s_prepass_valid; }
