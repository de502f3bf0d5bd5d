// Ordering-table rank seen by the GPU during a DMA walk, and the walk's
// calls into the widescreen layer's list row (prepass and node checks).
#include "gpu/gpu_ws_ll_hooks.h"

int32_t gpu_ll_rank = -1;

namespace {

void no_prepass(uint32_t) {}
void no_header(uint32_t, uint32_t) {}
void no_node(uint32_t, uint32_t) {}
void no_words(uint32_t, const uint32_t*, uint32_t) {}
int no_result() { return 0; }
const GpuWsListHooks kNeutral = {no_prepass, no_header, no_node, no_words, no_result};
const GpuWsListHooks* s_list = &kNeutral;

inline bool layer_live() { return __builtin_expect(s_list != &kNeutral, 0); }
}  // namespace

void gpu_set_ws_list_hooks(const GpuWsListHooks* hooks) { s_list = hooks ? hooks : &kNeutral; }
const GpuWsListHooks* gpu_ws_list_hooks(void) { return s_list; }
const GpuWsListHooks* gpu_ws_list_hooks_neutral(void) { return &kNeutral; }

void gpu_ws_begin_linked_list(void) { gpu_ll_rank = -1; }
void gpu_ws_end_linked_list(void) { gpu_ll_rank = -1; }

void gpu_ws_prepass_linked_list(uint32_t address) {
    if (layer_live()) s_list->prepass(address);
}

void gpu_ws_validate_linked_list_header(uint32_t node_address, uint32_t header) {
    if (layer_live()) s_list->validate_header(node_address, header);
}

void gpu_ws_validate_linked_list_node(uint32_t node_address, uint32_t word_count) {
    if (layer_live()) s_list->validate_node(node_address, word_count);
}

void gpu_set_gp0_linked_list_node(uint32_t, uint32_t word_count) {
    if (word_count == 0) gpu_ll_rank++;
}

namespace {
// The node with the layer's checks: its own function, entered by a jump, so
// that the path without a layer saves no registers.
__attribute__((noinline)) void node_words_checked(uint32_t node_address, uint32_t header, const uint32_t* words,
                                                  uint32_t count,
                                                  void (*words_out)(const uint32_t*, uint32_t, uint32_t)) {
    s_list->validate_header(node_address, header);
    s_list->validate_words(node_address, words, count);
    gpu_set_gp0_linked_list_node(node_address, count);
    words_out(words, count, node_address + 4);
}
}  // namespace

// The hooks inlined, the words' call a jump.
void gpu_ws_linked_list_node_words(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count,
                                   void (*words_out)(const uint32_t*, uint32_t, uint32_t)) {
    if (layer_live()) return node_words_checked(node_address, header, words, count, words_out);
    gpu_set_gp0_linked_list_node(node_address, count);
    words_out(words, count, node_address + 4);
}

void gpu_ws_restore_linked_list_rank(int32_t rank) { gpu_ll_rank = rank; }

int32_t gpu_ws_linked_list_rank(void) { return gpu_ll_rank; }
int gpu_ws_linked_list_prepass_valid(void) { return s_list->result_valid(); }
