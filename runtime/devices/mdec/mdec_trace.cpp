// The decoder's inspection side: the state record the debug server prints
// and its trace ring of resets, control writes, commands, decodes, DMA
// transfers, drained output and read underflows, each with the decoder's
// counters at the time.
#include <string.h>

#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"
#include "core/diag_sink.h"

namespace {

// Each note overwrites the slot its sequence number maps to, so the ring holds the newest
// MDEC_TRACE_RING_SIZE records while s_seq keeps counting. Readers take the event total as the
// upper end, ask for a range of sequence numbers and get copies of the records.
MdecTraceRecord s_ring[MDEC_TRACE_RING_SIZE];
uint64_t s_seq; // records ever written

} // namespace

void mdec_trace_note(uint32_t kind, uint32_t value)
{
    const uint64_t seq = s_seq++;
    s_ring[seq % MDEC_TRACE_RING_SIZE] = {seq,
                                          uint32_t(s_frame_count),
                                          kind,
                                          value,
                                          mdec.command,
                                          mdec.input_count,
                                          mdec.expected_halfwords,
                                          mdec.output_size,
                                          mdec.output_pos,
                                          mdec.decode_macroblocks,
                                          mdec.decode_blocks,
                                          mdec.decode_stop_reason,
                                          mdec.dma_read_underflows};
}

const char* mdec_trace_kind_name(uint32_t kind)
{
    static const char* const kNames[] = {"reset",         "ctrl_write", "cmd_begin",     "cmd_done",
                                         "decode_done",   "dma_in_start", "dma_in_end",  "dma_out_start",
                                         "dma_out_end",   "output_drained", "read_underflow"};
    // Kinds count from 1: kind 1 gives "reset", 11 gives "read_underflow", and 0 or 12 gives
    // "unknown". A new kind needs its name in position and a higher bound here.
    return kind >= 1 && kind <= 11 ? kNames[kind - 1] : "unknown";
}

void mdec_debug_get_state(MdecDebugState* out)
{
    if (!out) return;
    // Only the base part is copied, and the buffer pointers are then cleared so the caller gets no
    // way into the decoder's live buffers.
    static_cast<MdecState&>(*out) = mdec;
    out->params = nullptr;
    out->params_cap = 0;
    out->output = nullptr;
    out->output_cap = 0;
}

uint64_t mdec_debug_get_event_total(void) { return s_seq; }

uint32_t mdec_debug_copy_events(uint64_t from, uint64_t to, MdecTraceRecord* out, uint32_t n)
{
    if (!out || n == 0) return 0;
    // After MDEC_TRACE_RING_SIZE + 5 records the oldest still held is 5. Comparing first keeps the
    // unsigned subtraction from wrapping.
    const uint64_t oldest = s_seq > MDEC_TRACE_RING_SIZE ? s_seq - MDEC_TRACE_RING_SIZE : 0;
    if (from < oldest) from = oldest;
    if (to > s_seq) to = s_seq;
    uint32_t count = 0;
    for (uint64_t seq = from; seq < to && count < n; ++seq) out[count++] = s_ring[seq % MDEC_TRACE_RING_SIZE];
    return count;
}

void mdec_debug_clear(void)
{
    memset(s_ring, 0, sizeof s_ring);
    // Numbering restarts at 0, so a reader's old position yields nothing until the count passes
    // it.
    s_seq = 0;
}
