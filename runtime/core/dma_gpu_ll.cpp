// GPU linked-list walker. A node of k > 0 words costs k + 1 cycles (header,
// then one per word), an empty node 1 cycle; the walk ends in the cycle of
// the last word of the final node.
#include "core/dma_gpu_ll.h"

#include <string.h>

#include "core/device_deps.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dma_internal.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

const uint32_t LIST_END = 0xFFFFFFu;

// Words of the current node read and not yet handed over (emit_words
// only): from consecutive addresses, empty outside an advance.
uint32_t s_run[255];
uint32_t s_run_count;
uint32_t s_run_address;

void flush_run(const gpu_ll_ops* ops, void* ctx) {
    if (!s_run_count) return;
    const uint32_t n = s_run_count;
    s_run_count = 0;
    ops->emit_words(ctx, s_run_address, s_run, n);
}

// The last reach dma_gpu_ll_cycles_to_node_end found, for the walk state it
// was asked about; forgotten whenever a walk starts, steps or is restored.
struct Reach {
    const gpu_ll_state* s;
    uint32_t steps, wait, nodes_read, words_sent, node_address;
    uint32_t cycles;
};
Reach s_reach;

bool reach_holds(const gpu_ll_state* s) {
    const Reach& r = s_reach;
    return r.s == s && r.steps == s->steps && r.wait == s->wait && r.nodes_read == s->nodes_read &&
           r.words_sent == s->words_sent && r.node_address == s->node_address;
}

uint32_t resolve(const gpu_ll_ops* ops, void* ctx, uint32_t a) {
    return ops->resolve_address ? ops->resolve_address(ctx, a) : a;
}

// The plain words of ops->window, fetched at most once for an advance or a
// reach; none (bytes 0) without one.
struct Window {
    const uint32_t* words = nullptr;
    uint32_t base = 0;
    uint64_t bytes = 0;  // 4 per word in place; 0 for none
    uintptr_t origin = 0;  // where address 0 would lie, so that at() is one add
    bool asked = false;
    void fetch(const gpu_ll_ops* ops, void* ctx) {
        if (asked) return;
        asked = true;
        uint32_t count = 0;
        if (ops->window) words = ops->window(ctx, &base, &count);
        bytes = words ? 4ull * count : 0;
        origin = (uintptr_t)words - base;
    }
    // after fetch: n words from a are in place
    bool has(uint32_t a, uint32_t n) const {
        const uint32_t off = a - base;
        return !(off & 3) && off + 4ull * n <= bytes;
    }
    // the word at a, in place (has(a, 1): a is at or above base)
    const uint32_t* at(uint32_t a) const { return (const uint32_t*)(origin + a); }
    // a resolved as resolve() would; true when the word there is in place
    bool resolve_has(const gpu_ll_ops* ops, void* ctx, uint32_t* a) const {
        if (has(*a, 1)) return true;
        *a = ::resolve(ops, ctx, *a);
        return has(*a, 1);
    }
};

// Where the held run takes words read from a on: after it, or in a new run
// once the held one is handed over.
uint32_t* run_at(const gpu_ll_ops* ops, void* ctx, uint32_t a) {
    if (s_run_count && a != s_run_address + 4 * s_run_count) flush_run(ops, ctx);
    if (!s_run_count) s_run_address = a;
    return s_run + s_run_count;
}

void emit(const gpu_ll_ops* ops, void* ctx, uint32_t a, uint32_t w) {
    if (!ops->emit_words) {
        if (ops->emit_word) ops->emit_word(ctx, a, w);
        return;
    }
    *run_at(ops, ctx, a) = w;
    ++s_run_count;
}


void finish(gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx, bool abort) {
    flush_run(ops, ctx);
    if (abort) s->aborted = 1;
    s->wait = 0;
    s->active = 0;
    s->phase = 0;
    if (ops->complete) ops->complete(ctx, s->aborted);
}

// One step; returns its cost in cycles.
uint32_t step(gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx) {
    s->wait = 0;
    switch (s->phase) {
    case 1: {
        if (s->nodes_read >= s->node_limit) {
            finish(s, ops, ctx, true);
            return 0;
        }
        s->node_address = resolve(ops, ctx, s->node_address);
        const uint32_t header = ops->read_word(ctx, s->node_address);
        if (ops->observe_header) ops->observe_header(ctx, s->node_address, header);
        s->nodes_read++;
        s->steps++;
        s->node_words = header >> 24;
        s->words_sent = 0;
        s->next_address = header & LIST_END;
        if (s->node_words > 0) {
            s->phase = 2;
            s->accept = 1;
            return 0; // the node begins in the same cycle
        }
        s->empty_rank++;
        s->accept = ops->begin_node ? (uint8_t)(ops->begin_node(ctx, s->node_address, 0) != 0) : 1;
        if (s->next_address == LIST_END) {
            finish(s, ops, ctx, false);
            return 1;
        }
        s->node_address = resolve(ops, ctx, s->next_address);
        return 1;
    }
    case 2:
        s->accept = ops->begin_node ? (uint8_t)(ops->begin_node(ctx, s->node_address, s->node_words) != 0) : 1;
        s->phase = 3;
        return 1;
    case 3: {
        const uint32_t a = resolve(ops, ctx, s->node_address + 4 + 4 * s->words_sent);
        if (s->accept) emit(ops, ctx, a, ops->read_word(ctx, a));
        s->words_sent++;
        s->steps++;
        if (s->words_sent >= s->node_words) {
            flush_run(ops, ctx);
            if (s->next_address == LIST_END) {
                finish(s, ops, ctx, false);
                return 1;
            }
            s->phase = 1;
            s->node_address = resolve(ops, ctx, s->next_address);
        }
        return 1;
    }
    default:
        finish(s, ops, ctx, true);
        return 0;
    }
}

} // namespace

void dma_gpu_ll_reach_forget(void) { s_reach.s = nullptr; }

void dma_gpu_ll_start(gpu_ll_state* s, uint32_t address, uint32_t node_limit) {
    dma_gpu_ll_reach_forget();
    memset(s, 0, sizeof *s);
    s->active = 1;
    s->phase = 1;
    s->start_address = address;
    s->node_address = address;
    s->wait = 1;
    s->node_limit = node_limit;
    s->empty_rank = -1;
}

void dma_gpu_ll_cancel(gpu_ll_state* s) {
    dma_gpu_ll_reach_forget();
    memset(s, 0, sizeof *s);
}

uint32_t dma_gpu_ll_cycles_to_event(const gpu_ll_state* s) {
    if (!s->active) return 0xFFFFFFFFu;
    return s->wait ? s->wait : 1;
}

namespace {

// The header at next when it is not in place there: a link is resolved
// first (and read in place if it then is), else peeked; bit 32 set when it
// could be read. Out of line and by value, so that the reach's loop keeps
// its values in registers.
__attribute__((noinline)) uint64_t header_elsewhere(const gpu_ll_ops* ops, void* ctx,
                                                    int (*peek)(uint32_t, uint32_t*), const Window& v, bool link,
                                                    uint32_t next) {
    const uint64_t found = 1ull << 32;
    if (link) {
        next = resolve(ops, ctx, next);
        if (v.has(next, 1)) return found | *v.at(next);
    }
    uint32_t header;
    return peek(next, &header) ? found | header : 0;
}

// reach's nodes from `next` (resolved), the header step of the node at
// next being t: up to nodes_most nodes and a bounded number of words.
// kBase0: the window starts at address 0.
template <bool kBase0>
__attribute__((always_inline)) inline uint32_t reach_nodes(const gpu_ll_ops* ops, void* ctx,
                                                           int (*peek)(uint32_t, uint32_t*), const Window& v,
                                                           uint32_t next, uint32_t nodes_most, uint32_t t) {
    // the window's bounds as scalars, in registers through the loop
    const uintptr_t origin = v.origin;
    const uint32_t base = kBase0 ? 0 : v.base;
    // a word at an aligned offset below this is in place
    const uint64_t below = v.bytes >= 4 ? v.bytes - 3 : 0;
    // the header step of the node at next is t + words + k (a cycle for
    // each word and each header before it)
    uint32_t words = 0, k = 0;
    for (; k < nodes_most && words < 1024; ++k) {
        // next: resolved (the first node's) or a link
        uint32_t header;
        const uint32_t off = next - base;
        if (!(off & 3) && off < below) {
            header = *(const uint32_t*)(origin + next);
        } else {
            const uint64_t got = header_elsewhere(ops, ctx, peek, v, k > 0, next);
            if (!(got >> 32)) break;
            header = (uint32_t)got;
        }
        const uint32_t n = header >> 24;
        next = header & LIST_END;
        if (next == LIST_END) return t + words + k + n;  // the last word's step, or the empty node's
        words += n;
    }
    return t + words + k;
}

uint32_t reach(const gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx, int (*peek)(uint32_t, uint32_t*),
               uint32_t t) {
    uint32_t next = s->node_address, nodes = s->nodes_read;
    if (s->phase == 3) {
        if (s->words_sent >= s->node_words) return t;
        // the last word's step is (words left - 1) cycles after the next one
        t += s->node_words - s->words_sent - 1;
        if (s->next_address == LIST_END) return t;
        next = resolve(ops, ctx, s->next_address);
        ++t;
    } else if (s->phase != 1) {
        return t;
    }
    // t: the header step of the node at `next`; a few nodes more (up to
    // the node limit), a bounded number of words
    const uint32_t most = s->node_limit > nodes ? s->node_limit - nodes : 0;
    const uint32_t nodes_most = most < 64 ? most : 64;
    Window w;
    w.fetch(ops, ctx);
    const Window v = w;
    // the console's window starts at address 0: no base to take off
    return v.base == 0 ? reach_nodes<true>(ops, ctx, peek, v, next, nodes_most, t)
                       : reach_nodes<false>(ops, ctx, peek, v, next, nodes_most, t);
}

}  // namespace

uint32_t dma_gpu_ll_cycles_to_node_end(const gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx,
                                       int (*peek)(uint32_t address, uint32_t* word)) {
    uint32_t t = dma_gpu_ll_cycles_to_event(s);  // the next step
    if (!s->active) return t;
    // the clock asks several times a service; the walk has not moved since
    if (reach_holds(s)) return s_reach.cycles;
    t = reach(s, ops, ctx, peek, t);
    s_reach = {s, s->steps, s->wait, s->nodes_read, s->words_sent, s->node_address, t};
    return t;
}

namespace {

// The word steps of a node's remaining words, each after the first paid
// from the budget, as step() would take them one by one, when they lie at
// consecutive resolved addresses (the two ends say so: the resolution maps
// a range whose ends it maps consecutively consecutively). True when the
// node's last word was among them: the node has ended as step() ends it,
// and *cost is the next step's.
bool word_run(gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx, uint32_t* budget, uint32_t* cost) {
    const uint32_t left = s->node_words - s->words_sent;
    if (left < 2) return false;
    const bool whole = *budget >= left - 1;
    const uint32_t k = whole ? left : *budget;
    if (k == 0) return false;
    const uint32_t raw = s->node_address + 4 + 4 * s->words_sent;
    const uint32_t a = resolve(ops, ctx, raw);
    if (resolve(ops, ctx, raw + 4 * (left - 1)) != a + 4 * (left - 1)) return false;
    uint32_t* const out = run_at(ops, ctx, a);
    if (ops->read_words)
        ops->read_words(ctx, a, out, k);
    else
        for (uint32_t i = 0; i < k; ++i) out[i] = ops->read_word(ctx, a + 4 * i);
    s_run_count += k;
    s->words_sent += k;
    s->steps += k;
    *budget -= whole ? left - 1 : k;
    if (!whole) return false;
    flush_run(ops, ctx);
    if (s->next_address == LIST_END) {
        finish(s, ops, ctx, false);
    } else {
        s->phase = 1;
        s->node_address = resolve(ops, ctx, s->next_address);
    }
    *cost = 1;
    return true;
}

// The walk state after the node at a (header h) was taken whole, at the
// next node's header step.
void took_whole(gpu_ll_state* s, uint32_t a, uint32_t h, uint32_t nodes, uint32_t steps) {
    s->node_address = a;
    s->nodes_read = nodes;
    s->steps = steps;
    s->node_words = h >> 24;
    s->words_sent = h >> 24;
    s->next_address = h & LIST_END;
    s->phase = 1;
    s->accept = 1;
}

// The general loop's nodes with words that the budget and the window hold
// whole, each one ops->node call, with the counts kept in registers and
// the walk state written where the loop stops (only the walk reads it):
// node_runs' steps exactly. False, with the state as the general loop
// leaves it at the node's header step, at a node it must take itself
// (*at, *hvp then that node's); true when it has done node_runs' work.
// kConsole: ops->node is the console's (gpu_ll_node, called straight) and
// the window starts at address 0.
template <bool kConsole>
__attribute__((always_inline)) inline bool whole_nodes_as(gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx,
                                                          const Window& v, uint32_t* budget, uint32_t* at,
                                                          const uint32_t** hvp) {
    uint32_t a = *at;
    const uint32_t* hv = *hvp;
    uint32_t header = *hv, n = header >> 24;
    uint32_t b = *budget;
    // a is in place: its words are when the window holds their end
    const uint32_t base = kConsole ? 0 : v.base;
    const uint64_t bytes = v.bytes;
    if (n == 0 || b < n || (uint64_t)(a - base) + 4 + 4ull * n > bytes) return false;
    void (*const node)(uint32_t, uint32_t, const uint32_t*, uint32_t, void*) = kConsole ? gpu_ll_node : ops->node;
    uint32_t nodes = s->nodes_read, steps = s->steps;
    const uint32_t limit = s->node_limit;
    s->wait = 0;
    for (;;) {
        nodes++;
        steps += n + 1;
        b -= n;
        uint32_t next = header & LIST_END;
        node(a, header, hv + 1, n, ctx);
        if (next == LIST_END) {
            took_whole(s, a, header, nodes, steps);
            *budget = b;
            finish(s, ops, ctx, false);
            return true;
        }
        // the common link: in place with room for the largest node after
        // it (so its words are too), within the limit and the budget
        const uint32_t off = next - base;
        if (__builtin_expect(!(off & 3) && off + 4ull * 256 <= bytes && nodes < limit, 1)) {
            const uint32_t* const nv = v.at(next);
            const uint32_t h = *nv, k = h >> 24;
            if (__builtin_expect(k != 0 && b > k, 1)) {
                b -= 1;
                a = next;
                hv = nv;
                header = h;
                n = k;
                continue;
            }
        }
        const bool here = v.resolve_has(ops, ctx, &next);
        if (!here || nodes >= limit || b == 0) {
            // the next header step, unless the budget reaches it
            took_whole(s, next, header, nodes, steps);
            *budget = b;
            return true;
        }
        b -= 1;
        const uint32_t* const nv = v.at(next);
        const uint32_t h = *nv, k = h >> 24;
        if (k == 0 || b < k || (uint64_t)(next - base) + 4 + 4ull * k > bytes) {
            took_whole(s, next, header, nodes, steps);
            *budget = b;
            *at = next;
            *hvp = nv;
            return false;
        }
        a = next;
        hv = nv;
        header = h;
        n = k;
    }
}

bool whole_nodes(gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx, const Window& v, uint32_t* budget,
                 uint32_t* at, const uint32_t** hvp) {
    if (ops->node == gpu_ll_node && v.base == 0) return whole_nodes_as<true>(s, ops, ctx, v, budget, at, hvp);
    return whole_nodes_as<false>(s, ops, ctx, v, budget, at, hvp);
}

// Nodes at their header steps, read in place (ops->window), one after
// another: each node's header and begin steps as step() takes them, then,
// when the budget reaches its last word and the words lie in place, all of
// them handed over at once and the node ended as step() ends it (an empty
// node ends at its header step); on to the next node while the budget pays
// for its header step. False, having done
// nothing, when the first header cannot be read in place; otherwise *cost
// is the next step's.
bool node_runs(gpu_ll_state* s, const gpu_ll_ops* ops, void* ctx, Window& w, uint32_t* budget, uint32_t* cost) {
    if (s->nodes_read >= s->node_limit || s_run_count) return false;
    w.fetch(ops, ctx);
    const Window v = w;  // a copy of its own stays in registers across the calls
    uint32_t a = s->node_address;
    if (!v.resolve_has(ops, ctx, &a)) return false;
    const uint32_t* hv = v.at(a);
    *cost = 1;
    for (;;) {
        if (ops->node && whole_nodes(s, ops, ctx, v, budget, &a, &hv)) return true;
        const uint32_t header = *hv;
        const uint32_t n = header >> 24, link = header & LIST_END;
        s->wait = 0;
        s->node_address = a;
        s->nodes_read++;
        s->steps++;
        s->node_words = n;
        s->words_sent = 0;
        s->next_address = link;
        if (n == 0) {
            // an empty node: its one cycle
            s->empty_rank++;
            if (ops->observe_header) ops->observe_header(ctx, a, header);
            s->accept = ops->begin_node ? (uint8_t)(ops->begin_node(ctx, a, 0) != 0) : 1;
        } else {
            s->phase = 3;
            // in the window, the words' addresses resolve to themselves
            const bool whole = *budget >= n && v.has(a + 4, n);
            if (whole && ops->node) {
                ops->node(a, header, hv + 1, n, ctx);
                s->accept = 1;
            } else {
                if (ops->observe_header) ops->observe_header(ctx, a, header);
                s->accept = ops->begin_node ? (uint8_t)(ops->begin_node(ctx, a, n) != 0) : 1;
                if (whole && s->accept) ops->emit_words(ctx, a + 4, hv + 1, n);
            }
            // the begin step's cost is *cost, then a cycle for each word
            // after the first
            if (!s->accept || !whole) return true;
            *budget -= n;
            s->words_sent = n;
            s->steps += n;
        }
        if (link == LIST_END) {
            finish(s, ops, ctx, false);
            return true;
        }
        s->phase = 1;
        a = link;
        const bool here = v.resolve_has(ops, ctx, &a);
        s->node_address = a;
        // the next node's header step, when the budget reaches it
        if (!here) return true;
        hv = v.at(a);
        if (s->nodes_read >= s->node_limit || *budget < 1) return true;
        *budget -= 1;
    }
}

}  // namespace

void dma_gpu_ll_advance(gpu_ll_state* s, uint32_t cycles, const gpu_ll_ops* ops, void* ctx) {
    if (!s->active || cycles == 0 || !ops || !ops->read_word) return;
    dma_gpu_ll_reach_forget();
    // A step runs once its predecessor's cost (at first the pending wait) is
    // paid; a cost the budget cannot cover becomes the new wait.
    uint32_t budget = cycles;
    uint32_t cost = s->wait;
    const bool in_place = ops->window && ops->emit_words;
    Window w;
    for (;;) {
        if (cost > budget) {
            s->wait = cost - budget;
            flush_run(ops, ctx);
            return;
        }
        budget -= cost;
        if (in_place && s->phase == 1 && node_runs(s, ops, ctx, w, &budget, &cost)) {
            if (!s->active) return;
            continue;
        }
        if (s->phase == 3 && s->accept && ops->emit_words && word_run(s, ops, ctx, &budget, &cost)) {
            if (!s->active) return;
            continue;
        }
        cost = step(s, ops, ctx);
        if (!s->active) return;
    }
}

uint32_t gpu_ll_resolve_address(void*, uint32_t address) {
    return psx_mod_gpu_dma_resolve_address(address);
}

uint32_t gpu_ll_read_word(void*, uint32_t address) { return psx_read_word(address); }

const uint32_t* gpu_ll_window(void*, uint32_t* base, uint32_t* words) {
    // RAM that nothing watches the reads of, at the addresses the walk's
    // resolution gives it: what the bus reads there
    if (g_ls_mode | g_ds_recording | g_ram_read_watch_active) return nullptr;
    *base = 0;
    *words = (g_psx_ram_size < g_psx_ram_mask + 1 ? g_psx_ram_size : g_psx_ram_mask + 1) / 4;
    return (const uint32_t*)g_psx_ram;
}

void gpu_ll_read_words(void*, uint32_t address, uint32_t* out, uint32_t count) {
    // plain RAM that nothing watches the reads of, not across the end of
    // RAM's mirror: the words the bus would read one by one
    const uint32_t at = address & g_psx_ram_mask;
    if (!(g_ls_mode | g_ds_recording | g_ram_read_watch_active) && address < 0xC0000000u &&
        (address & 0x1F800000u) == 0 && count && at + 4 * count - 1 <= g_psx_ram_mask) {
        memcpy(out, g_psx_ram + at, 4 * (size_t)count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) out[i] = psx_read_word(address + 4 * i);
}

void gpu_ll_observe_header(void*, uint32_t address, uint32_t header) {
    g_psx_gpu->list_validate_header(address, header);
}

int gpu_ll_begin_node(void*, uint32_t address, uint32_t word_count) {
    g_psx_gpu->list_validate_node(address, word_count);
    g_psx_gpu->list_node(address, word_count);
    return 1;
}

void gpu_ll_emit_word(void*, uint32_t address, uint32_t word) {
    dma_internal::ports[2]->write_word(address, word);
}

void gpu_ll_emit_words(void*, uint32_t address, const uint32_t* words, uint32_t count) {
    dma_internal::ports[2]->write_words(address, words, count);
}

namespace {
// Out of line, so that the row's one call is a jump.
__attribute__((noinline)) void node_calls(uint32_t address, uint32_t header, const uint32_t* words,
                                          uint32_t count) {
    g_psx_gpu->list_validate_header(address, header);
    g_psx_gpu->list_validate_node(address, count);
    g_psx_gpu->list_node(address, count);
    dma_internal::ports[2]->write_words(address + 4, words, count);
}
}  // namespace

void gpu_ll_node(uint32_t address, uint32_t header, const uint32_t* words, uint32_t count, void*) {
    if (g_psx_gpu->list_node_words)
        g_psx_gpu->list_node_words(address, header, words, count);
    else
        node_calls(address, header, words, count);
}
