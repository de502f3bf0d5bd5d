// The decoder's guest-facing side: the two ports, the status word, the word
// services of DMA channels 0 and 1 and the movie-activity queries.
#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"
#include "psx_guest_clock.h"

namespace {

// movie activity is measured in hundredths of a second, with half of one to spare
constexpr uint64_t kFrameCycles = PSX_CYCLES_PER_SECOND / 100;
constexpr uint64_t kActiveSlack = kFrameCycles / 2;

uint32_t pending_bytes(void) { return mdec_output_pending() ? mdec.output_size - mdec.output_pos : 0; }

// The busy test matters: counts left behind by a finished command must not read as parameters
// still owed.
bool params_missing(void) { return mdec.busy && mdec.input_count < mdec.expected_halfwords; }

} // namespace

int mdec_output_pending(void) { return mdec.output_pos < mdec.output_size; }

uint32_t mdec_status_word(void)
{
    const bool pending = mdec_output_pending();
    const bool missing = params_missing();
    // The low half holds the words still owed minus one, with an odd halfword rounded up to a
    // word. With 64 halfwords expected and none received it is 31, with one halfword left it is 0,
    // and 0xFFFF means nothing is owed.
    uint32_t s = missing ? ((((mdec.expected_halfwords - mdec.input_count + 1) >> 1) - 1) & 0xFFFFu) : 0xFFFFu;
    s |= (uint32_t)(mdec.current_block & 7u) << 16;
    s |= (uint32_t)(mdec.output_bit15 ? 1u : 0u) << 23;
    s |= (uint32_t)(mdec.output_signed ? 1u : 0u) << 24;
    s |= (uint32_t)(mdec.output_depth & 3u) << 25;
    if (mdec.enable_dma_out && pending) s |= 1u << 27;
    // Input is requested only once the output is drained, so bits 27 and 28 are never set
    // together.
    if (mdec.enable_dma_in && !pending && (!mdec.busy || missing)) s |= 1u << 28;
    if (mdec.busy || pending_bytes() > 128) s |= 1u << 29;
    if (pending || (mdec.busy && !missing)) s |= 1u << 30;
    if (!pending) s |= 1u << 31;
    return s;
}

void mdec_soft_reset(void)
{
    // Starts from a zeroed record and carries the buffer pointers and capacities across, since the
    // assignment below would otherwise lose the allocations. The cycle of the last colour decode
    // lives outside the record, so the activity queries are unaffected by a reset.
    MdecState kept{};
    kept.params = mdec.params;
    kept.params_cap = mdec.params_cap;
    kept.output = mdec.output;
    kept.output_cap = mdec.output_cap;
    for (int i = 0; i < 64; ++i) {
        kept.quant_luma[i] = mdec.quant_luma[i];
        kept.quant_color[i] = mdec.quant_color[i];
        kept.scale[i] = mdec.scale[i];
    }
    kept.output_depth = 3;
    kept.current_block = 4;
    mdec = kept;
    mdec_trace_note(1, 0);
}

uint32_t mdec_read(uint32_t address)
{
    if ((address & 7u) == 0) return mdec_dma_read_word();
    mdec.last_status = mdec_status_word();
    return mdec.last_status;
}

void mdec_write(uint32_t address, uint32_t value)
{
    if ((address & 7u) == 0) {
        mdec_write_data(value);
        return;
    }
    // The reset comes first because it clears both enable flags; writing 0xE0000000 therefore
    // resets the decoder and leaves both DMA directions enabled.
    if (value & 0x80000000u) mdec_soft_reset();
    mdec.enable_dma_in = (value >> 30) & 1u;
    mdec.enable_dma_out = (value >> 29) & 1u;
    mdec_trace_note(2, value);
}

// The same condition as status bit 28, but without the enable flag.
int mdec_dma_write_ready(void)
{
    if (mdec_output_pending()) return 0;
    if (!mdec.busy) return 1;
    return mdec.input_count < mdec.expected_halfwords;
}

void mdec_dma_write_word(uint32_t word) { mdec_write_data(word); }

// Takes words until the list ends or output appears, and returns how many were used. An idle
// decoder gets one word through the command path; parameters are then copied in runs straight into
// the buffer, which must already have room for expected_halfwords.
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count)
{
    uint32_t taken = 0;
    while (taken < count && !mdec_output_pending()) {
        if (!mdec.busy) {
            mdec_write_data(words[taken++]);
            continue;
        }
        // Keeps the unsigned subtraction below from reaching zero or wrapping.
        if (mdec.input_count >= mdec.expected_halfwords) break;
        // Rounds up to whole words: with 5 halfwords expected and 2 received, the run is 2 words,
        // and the upper half of the second is dropped by the bound check in the loop.
        uint32_t run = (mdec.expected_halfwords - mdec.input_count + 1) / 2;
        if (run > count - taken) run = count - taken;
        uint16_t* dst = mdec.params;
        uint32_t in = mdec.input_count;
        const uint32_t end = mdec.expected_halfwords;
        for (uint32_t i = 0; i < run; ++i) {
            const uint32_t w = words[taken + i];
            dst[in++] = (uint16_t)w;
            if (in < end) dst[in++] = (uint16_t)(w >> 16);
        }
        // The count goes back into the record before the command runs, so that the command sees
        // all its parameters. The loop condition then checks whether it produced output.
        mdec.input_count = in;
        taken += run;
        if (in >= end) mdec_execute_command();
    }
    return taken;
}

int mdec_dma_read_ready(void) { return mdec_output_pending(); }

// Packs up to four bytes, lowest address in the lowest bits. A short tail is padded with zeros: 6
// bytes left give one full word, then one with only its low half filled. A read with nothing
// pending returns 0 and is counted as an underflow, though it still adds to dma_out_words.
uint32_t mdec_dma_read_word(void)
{
    ++mdec.dma_out_words;
    if (!mdec_output_pending()) {
        ++mdec.dma_read_underflows;
        mdec_trace_note(11, mdec.dma_read_underflows);
        return 0;
    }
    const uint32_t left = mdec.output_size - mdec.output_pos;
    const uint32_t n = left < 4 ? left : 4;
    uint32_t word = 0;
    for (uint32_t i = 0; i < n; ++i) word |= (uint32_t)mdec.output[mdec.output_pos + i] << (8 * i);
    mdec.output_pos += n;
    if (mdec.output_pos >= mdec.output_size) {
        mdec.output_size = mdec.output_pos = 0;
        mdec_trace_note(10, mdec.dma_out_words);
    }
    return word;
}

uint32_t mdec_dma_read_words(uint32_t* dst, uint32_t count)
{
    uint32_t n = 0;
    while (n < count && mdec_output_pending()) dst[n++] = mdec_dma_read_word();
    return n;
}

void mdec_debug_dma_in_start(uint32_t address) { mdec_trace_note(6, address); }
void mdec_debug_dma_out_start(uint32_t address) { mdec_trace_note(8, address); }
void mdec_debug_dma_in_end(uint32_t, uint32_t words)
{
    // Input words are added once per transfer, here, while output words are counted one by one as
    // they are read.
    mdec.dma_in_words += words;
    mdec_trace_note(7, words);
}
void mdec_debug_dma_out_end(uint32_t, uint32_t words) { mdec_trace_note(9, words); }

int64_t mdec_color_age_cycles(void)
{
    if (mdec_last_color_decode_cycle < 0) return -1;
    const uint64_t last = (uint64_t)mdec_last_color_decode_cycle;
    // A clock that stands before the last decode counts as no decode, which avoids a huge unsigned
    // difference.
    if (psx_cycle_count < last) return -1;
    return (int64_t)(psx_cycle_count - last);
}

int mdec_recently_active(uint32_t n)
{
    const int64_t age = mdec_color_age_cycles();
    if (age < 0) return 0;
    // With n = 2 the limit is two and a half periods, inclusive.
    return (uint64_t)age <= (uint64_t)n * kFrameCycles + kActiveSlack;
}
