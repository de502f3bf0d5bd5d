// DMA snapshot: 253 little-endian bytes of every field that affects future
// behaviour. A buffer is decoded apart and committed only once it passed its
// checks, so a refused one leaves the controller as it was.
#include <string.h>

#include <initializer_list>

#include "core/dma.h"
#include "core/dma_internal.h"

using namespace dma_internal;

namespace {

struct Writer {
    uint8_t* p;
    void u8(uint8_t v) { *p++ = v; }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) *p++ = (uint8_t)(v >> (8 * i));
    }
};

struct Reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= (uint32_t)*p++ << (8 * i);
        return v;
    }
};

void write_async(Writer& w, const AsyncRecord& r) {
    w.u8(r.active);
    w.u8(r.started);
    w.u32(r.total);
    w.u32(r.remaining);
    w.u32(r.credit);
    w.u32(r.start);
}

AsyncRecord read_async(Reader& r) {
    AsyncRecord a;
    a.active = r.u8();
    a.started = r.u8();
    a.total = r.u32();
    a.remaining = r.u32();
    a.credit = r.u32();
    a.start = r.u32();
    return a;
}

// Everything the snapshot restores, decoded apart so a refused buffer leaves
// the live state untouched.
struct DmaSnapshot {
    Channel channels[7];
    uint32_t dpcr, dicr;
    AsyncRecord mdec[2], cdrom;
    gpu_ll_state walk;
    DelayedCompletion delayed[7];
};

const size_t SNAPSHOT_BYTES = 253;

// A transfer record within what a start can set up: at most MAX_WORDS
// words (longer starts halt the machine), no more left than it began with,
// a start address in the RAM window. The credit is not bounded: it
// saturates by design and a move never exceeds the words left.
bool async_valid(const AsyncRecord& r) {
    return r.total <= MAX_WORDS && r.remaining <= r.total && r.start == (r.start & 0x7FFFFCu);
}

// A list walk as walk_start sets it up and a node header can continue it
// (the empty-node rank starts at -1 and counts at most one per node).
bool walk_valid(const gpu_ll_state& s) {
    return s.phase <= 3 && s.node_limit <= WALK_NODE_LIMIT && s.node_words <= 0xFFu &&
           s.words_sent <= s.node_words && s.empty_rank >= -1 && s.empty_rank <= (int32_t)WALK_NODE_LIMIT;
}

} // namespace

size_t dma_snapshot_bytes(void) { return SNAPSHOT_BYTES; }

void dma_snapshot_write(uint8_t* buffer) {
    Writer w{buffer};
    for (const Channel& c : channels) {
        w.u32(c.madr);
        w.u32(c.bcr);
        w.u32(c.chcr);
    }
    w.u32(dpcr);
    w.u32(dicr);
    write_async(w, mdec_async[0]);
    write_async(w, mdec_async[1]);
    write_async(w, cdrom_async);
    const gpu_ll_state& s = gpu_linked_list;
    w.u8(s.active);
    w.u8(s.phase);
    w.u8(s.accept);
    w.u8(s.aborted);
    for (uint32_t v : {s.start_address, s.node_address, s.next_address, s.node_words, s.words_sent,
                       s.wait, s.nodes_read, s.node_limit, s.steps, (uint32_t)s.empty_rank})
        w.u32(v);
    for (const DelayedCompletion& d : delayed_complete) {
        w.u8(d.active);
        w.u32(d.words);
        w.u32(d.cycles);
    }
}

namespace {

// Decodes a record apart; false for a wrong size or a walk it cannot resume.
bool decode(const uint8_t* buffer, size_t size, DmaSnapshot& snap) {
    if (!buffer || size != SNAPSHOT_BYTES) return false;
    Reader r{buffer};
    for (Channel& c : snap.channels) {
        c.madr = r.u32();
        c.bcr = r.u32();
        c.chcr = r.u32();
    }
    snap.dpcr = r.u32();
    snap.dicr = r.u32();
    snap.mdec[0] = read_async(r);
    snap.mdec[1] = read_async(r);
    snap.cdrom = read_async(r);
    gpu_ll_state& s = snap.walk;
    s.active = r.u8();
    s.phase = r.u8();
    s.accept = r.u8();
    s.aborted = r.u8();
    s.start_address = r.u32();
    s.node_address = r.u32();
    s.next_address = r.u32();
    s.node_words = r.u32();
    s.words_sent = r.u32();
    s.wait = r.u32();
    s.nodes_read = r.u32();
    s.node_limit = r.u32();
    s.steps = r.u32();
    s.empty_rank = (int32_t)r.u32();
    for (DelayedCompletion& d : snap.delayed) {
        d.active = r.u8();
        d.words = r.u32();
        d.cycles = r.u32();
    }
    return walk_valid(s) && async_valid(snap.mdec[0]) && async_valid(snap.mdec[1]) &&
           async_valid(snap.cdrom);
}

} // namespace

int dma_snapshot_validate(const uint8_t* buffer, size_t size) {
    DmaSnapshot snap;
    return decode(buffer, size, snap) ? 1 : 0;
}

int dma_snapshot_read(const uint8_t* buffer, size_t size) {
    DmaSnapshot snap;
    if (!decode(buffer, size, snap)) return 0;

    const bool walk_was_active = gpu_linked_list.active;
    memcpy(channels, snap.channels, sizeof channels);
    dpcr = snap.dpcr;
    dicr = snap.dicr;
    mdec_async[0] = snap.mdec[0];
    mdec_async[1] = snap.mdec[1];
    cdrom_async = snap.cdrom;
    gpu_linked_list = snap.walk;
    dma_gpu_ll_reach_forget();
    memcpy(delayed_complete, snap.delayed, sizeof delayed_complete);
    cd_history_forget();
    if (walk_was_active) g_psx_gpu->list_end();
    if (gpu_linked_list.active) {
        g_psx_gpu->list_begin();
        g_psx_gpu->list_prepass(gpu_linked_list.start_address);
        g_psx_gpu->list_restore_rank(gpu_linked_list.empty_rank);
    }
    return 1;
}

