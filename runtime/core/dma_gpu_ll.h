// Time-driven walker of a GPU ordering table (DMA channel 2, mode 2): one step
// per guest cycle through a table of callbacks. With emit_words set, the
// words of one node read within one advance are handed over as one run at
// the node's end (or at the advance's end, or where their addresses stop
// being consecutive); nothing else runs between them, so the device sees
// them as it would one by one.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct gpu_ll_state {
    uint8_t active;
    uint8_t phase;   // 1 read header, 2 begin node, 3 send words
    uint8_t accept;  // the node's words are read and sent
    uint8_t aborted; // stopped at the node limit or in an invalid phase
    uint32_t start_address;
    uint32_t node_address;
    uint32_t next_address;
    uint32_t node_words;
    uint32_t words_sent;
    uint32_t wait;
    uint32_t nodes_read;
    uint32_t node_limit;
    uint32_t steps;
    int32_t empty_rank;
} gpu_ll_state;

typedef struct gpu_ll_ops {
    uint32_t (*resolve_address)(void* ctx, uint32_t address);
    uint32_t (*read_word)(void* ctx, uint32_t address); // mandatory
    void (*observe_header)(void* ctx, uint32_t address, uint32_t header);
    int (*begin_node)(void* ctx, uint32_t address, uint32_t word_count);
    void (*emit_word)(void* ctx, uint32_t address, uint32_t word);
    void (*complete)(void* ctx, int aborted);
    // optional; words[k] from address + 4k
    void (*emit_words)(void* ctx, uint32_t address, const uint32_t* words, uint32_t count);
    // optional: count words from address on, as read_word would read them in turn
    void (*read_words)(void* ctx, uint32_t address, uint32_t* out, uint32_t count);
    // optional: the words read in place, where reading them is plain (what
    // read_word and peek would give, with nothing else to it): addresses
    // *base to *base + 4 * *words - 1, word k at [k]; null for none. It
    // holds for an advance or a reach, and resolve_address must map each
    // word address in it to itself: the walk does not resolve those.
    const uint32_t* (*window)(void* ctx, uint32_t* base, uint32_t* words);
    // optional, with window and emit_words, where begin_node accepts every
    // node: a node read whole in place, as observe_header, begin_node and
    // emit_words of its words at address + 4 would take it; ctx last, so
    // that a device's node entry of the same first four takes them as they are
    void (*node)(uint32_t address, uint32_t header, const uint32_t* words, uint32_t count, void* ctx);
} gpu_ll_ops;

void dma_gpu_ll_start(gpu_ll_state* s, uint32_t address, uint32_t node_limit);
void dma_gpu_ll_cancel(gpu_ll_state* s);
// The list may have changed under a walk that did not step (a restored
// state): the next dma_gpu_ll_cycles_to_node_end reads it again.
void dma_gpu_ll_reach_forget(void);
uint32_t dma_gpu_ll_cycles_to_event(const gpu_ll_state* s);
// While nothing but the walk can look at what it delivers or change the
// list ahead of it: the cycles to one past the last word of the last node
// among the next few (that word's step when it ends the walk), so that a
// service reaching it hands each node over whole. Headers ahead are read
// with peek (1 when it could; nothing may be read on its account), and the
// reach ends at a header it cannot read or at the node limit.
uint32_t dma_gpu_ll_cycles_to_node_end(const gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx,
                                       int (*peek)(uint32_t address, uint32_t* word));
void dma_gpu_ll_advance(gpu_ll_state* s, uint32_t cycles, const gpu_ll_ops* ops, void* ctx);

// The console's callbacks: bus reads, arena resolution, widescreen hooks, GP0.
// Completion is supplied by the DMA controller.
uint32_t gpu_ll_resolve_address(void* ctx, uint32_t address);
uint32_t gpu_ll_read_word(void* ctx, uint32_t address);
void gpu_ll_observe_header(void* ctx, uint32_t address, uint32_t header);
int gpu_ll_begin_node(void* ctx, uint32_t address, uint32_t word_count);
void gpu_ll_emit_word(void* ctx, uint32_t address, uint32_t word);
void gpu_ll_emit_words(void* ctx, uint32_t address, const uint32_t* words, uint32_t count);
void gpu_ll_read_words(void* ctx, uint32_t address, uint32_t* out, uint32_t count);
const uint32_t* gpu_ll_window(void* ctx, uint32_t* base, uint32_t* words);
void gpu_ll_node(uint32_t address, uint32_t header, const uint32_t* words, uint32_t count, void* ctx);

#ifdef __cplusplus
}
#endif
