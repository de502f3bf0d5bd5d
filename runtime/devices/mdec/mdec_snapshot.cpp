// The decoder's snapshot for the state blob: a fixed little-endian header of
// 340 bytes (version 2; version 1 has the same layout) followed by the
// received parameter halfwords and the whole output buffer. A snapshot is
// checked completely before anything of the decoder changes.
#include <string.h>

#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"
#include "psx_guest_clock.h"

namespace {

enum : uint32_t {
    kVersion = 0,
    kCommand = 4,
    kExpected = 8,
    kCounters = 12, // nine u32: last status ... read underflows
    kOutputPos = 48,
    kFlags = 60, // eight bytes: bit15, signed, depth, block, busy, full, dma in, dma out
    kQuantLuma = 68,
    kQuantColor = 132,
    kScale = 196,
    kInputCount = 324,
    kOutputSize = 328,
    kColourAge = 332,
};
constexpr uint32_t kMaxInputCount = 0x400000;
constexpr uint32_t kMaxOutputSize = 0x800000;
// Snapshots of the first version wrote this age for "never".
constexpr int64_t kVersion1Never = 1000;

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

uint32_t* counter_fields(MdecState& s, int i)
{
    uint32_t* const f[9] = {&s.last_status,      &s.decode_macroblocks, &s.decode_blocks,
                            &s.decode_stop_reason, &s.decode_input_pos, &s.decode_input_end,
                            &s.dma_in_words,     &s.dma_out_words,      &s.dma_read_underflows};
    return f[i];
}

uint8_t* flag_fields(MdecState& s, int i)
{
    uint8_t* const f[8] = {&s.output_bit15, &s.output_signed, &s.output_depth,  &s.current_block,
                           &s.busy,         &s.input_full,    &s.enable_dma_in, &s.enable_dma_out};
    return f[i];
}

uint64_t snapshot_size(void) { return MDEC_SNAPSHOT_HEADER_BYTES + 2ull * mdec.input_count + mdec.output_size; }

} // namespace

uint32_t mdec_snapshot_bytes(void)
{
    const uint64_t n = snapshot_size();
    return n > 0xFFFFFFFFull ? 0 : (uint32_t)n;
}

void mdec_snapshot_write(uint8_t* buffer)
{
    if (!buffer || snapshot_size() > 0xFFFFFFFFull) return;
    memset(buffer, 0, MDEC_SNAPSHOT_HEADER_BYTES);
    put32(buffer + kVersion, MDEC_SNAPSHOT_VERSION);
    put32(buffer + kCommand, mdec.command);
    put32(buffer + kExpected, mdec.expected_halfwords);
    for (int i = 0; i < 9; ++i) put32(buffer + kCounters + 4 * i, *counter_fields(mdec, i));
    put32(buffer + kOutputPos, mdec.output_pos);
    for (int i = 0; i < 8; ++i) buffer[kFlags + i] = *flag_fields(mdec, i);
    memcpy(buffer + kQuantLuma, mdec.quant_luma, 64);
    memcpy(buffer + kQuantColor, mdec.quant_color, 64);
    for (int i = 0; i < 64; ++i) {
        buffer[kScale + 2 * i] = (uint8_t)mdec.scale[i];
        buffer[kScale + 2 * i + 1] = (uint8_t)((uint16_t)mdec.scale[i] >> 8);
    }
    put32(buffer + kInputCount, mdec.input_count);
    put32(buffer + kOutputSize, mdec.output_size);
    const uint64_t age = (uint64_t)mdec_color_age_cycles();
    put32(buffer + kColourAge, (uint32_t)age);
    put32(buffer + kColourAge + 4, (uint32_t)(age >> 32));
    uint8_t* p = buffer + MDEC_SNAPSHOT_HEADER_BYTES;
    for (uint32_t i = 0; i < mdec.input_count; ++i) {
        p[2 * i] = (uint8_t)mdec.params[i];
        p[2 * i + 1] = (uint8_t)(mdec.params[i] >> 8);
    }
    if (mdec.output_size) memcpy(p + 2ull * mdec.input_count, mdec.output, mdec.output_size);
}

int mdec_snapshot_validate(const uint8_t* data, uint32_t length)
{
    if (!data || length < MDEC_SNAPSHOT_HEADER_BYTES) return 0;
    const uint32_t version = get32(data + kVersion);
    if (version != 1 && version != 2) return 0;
    const uint32_t expected = get32(data + kExpected);
    const uint32_t input_count = get32(data + kInputCount);
    const uint32_t output_size = get32(data + kOutputSize);
    if (input_count > kMaxInputCount || output_size > kMaxOutputSize) return 0;
    if (output_size < get32(data + kOutputPos)) return 0;
    if ((uint64_t)length - MDEC_SNAPSHOT_HEADER_BYTES < 2ull * input_count + output_size) return 0;
    // A decoder still collecting parameters keeps storing up to the expected
    // count, so that count must be one a command can ask for and cover what
    // was received; depth and block must fit their status fields.
    if (expected > MDEC_MAX_EXPECTED_HALFWORDS || input_count > expected) return 0;
    if (data[kFlags + 2] > 3 || data[kFlags + 3] > 7) return 0;
    return 1;
}

int mdec_snapshot_read(const uint8_t* data, uint32_t length)
{
    if (!mdec_snapshot_validate(data, length)) return 0;
    MdecState s = mdec;
    s.command = get32(data + kCommand);
    s.expected_halfwords = get32(data + kExpected);
    for (int i = 0; i < 9; ++i) *counter_fields(s, i) = get32(data + kCounters + 4 * i);
    s.output_pos = get32(data + kOutputPos);
    for (int i = 0; i < 8; ++i) *flag_fields(s, i) = data[kFlags + i];
    memcpy(s.quant_luma, data + kQuantLuma, 64);
    memcpy(s.quant_color, data + kQuantColor, 64);
    for (int i = 0; i < 64; ++i) s.scale[i] = (int16_t)(data[kScale + 2 * i] | data[kScale + 2 * i + 1] << 8);
    s.input_count = get32(data + kInputCount);
    s.output_size = get32(data + kOutputSize);
    const int64_t age = (int64_t)((uint64_t)get32(data + kColourAge) | (uint64_t)get32(data + kColourAge + 4) << 32);

    // the buffers grow first: a failed allocation leaves the decoder as it was
    const uint32_t params_need = s.expected_halfwords > 1 ? s.expected_halfwords : 1;
    const uint32_t output_need = s.output_size > 1 ? s.output_size : 1;
    if (!mdec_grow_params(params_need) || !mdec_grow_output(output_need)) return 0;
    s.params = mdec.params;
    s.params_cap = mdec.params_cap;
    s.output = mdec.output;
    s.output_cap = mdec.output_cap;

    const uint8_t* p = data + MDEC_SNAPSHOT_HEADER_BYTES;
    for (uint32_t i = 0; i < s.input_count; ++i) s.params[i] = (uint16_t)(p[2 * i] | p[2 * i + 1] << 8);
    if (s.output_size) memcpy(s.output, p + 2ull * s.input_count, s.output_size);
    mdec = s;

    const bool never = age < 0 || (uint64_t)age > psx_cycle_count ||
                       (get32(data + kVersion) == 1 && age == kVersion1Never);
    mdec_last_color_decode_cycle = never ? MDEC_NEVER : (int64_t)(psx_cycle_count - (uint64_t)age);
    return 1;
}
