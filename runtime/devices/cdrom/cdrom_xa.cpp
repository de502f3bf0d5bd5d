// XA-ADPCM: the real-time audio sectors of a running read decoded (4- and
// 8-bit samples, mono or stereo, 37.8 or 18.9 kHz), resampled to 44.1 kHz,
// passed through the guest's volume matrix and handed to the sound
// processor's CD input. A muted drive still takes the sectors as audio and
// keeps the decoder's history, as the console does; it only sends silence.
#include <string.h>

#include "devices/cdrom/cdrom_internal.h"
#include "devices/spu/spu.h"

namespace cdrom_internal {
namespace {

constexpr int kGroups = 18;
constexpr int kGroupBytes = 128;
constexpr int kUnitSamples = 28;
constexpr int32_t kOutRate = 44100;
constexpr int32_t kMaxInFrames = kGroups * 8 * kUnitSamples; // 4-bit mono

// Prediction filters (K0, K1); a sound unit selects one of the first four.
constexpr int32_t kFilterK0[5] = {0, 60, 115, 98, 122};
constexpr int32_t kFilterK1[5] = {0, 0, -52, -55, -60};

// Fixed work buffers: decoded input and resampled output, interleaved L, R.
int16_t s_in[kMaxInFrames * 2];
int16_t s_out[kXaMaxOutFrames * 2];

struct Unit {
    int shift; // left shift of the raw sample
    int filter;
};

Unit unit_params(const uint8_t* group, int u, bool eight)
{
    const uint8_t p = group[4 + u];
    const int range = p & 0x0F;
    const int top = eight ? 8 : 12;
    return Unit{range <= top ? top - range : 0, (p >> 4) & 3};
}

// One sample of unit u at position j, through its channel's history h.
inline int16_t decode_sample(const uint8_t* group, int u, int j, bool eight, const Unit& unit, int32_t* h)
{
    int32_t t;
    if (eight) {
        t = (int8_t)group[16 + 4 * j + u];
    } else {
        const uint8_t b = group[16 + 4 * j + u / 2];
        t = (int32_t)(int8_t)(uint8_t)(((u & 1) ? b >> 4 : b & 0x0F) << 4) >> 4;
    }
    int32_t s = t << unit.shift;
    s += (h[0] * kFilterK0[unit.filter] + h[1] * kFilterK1[unit.filter] + 32) >> 6;
    s = s < -32768 ? -32768 : s > 32767 ? 32767 : s;
    h[1] = h[0];
    h[0] = s;
    return (int16_t)s;
}

// Decodes the sector's 18 sound groups into s_in; returns the frame count.
int32_t decode_sector(const uint8_t* raw, bool stereo, bool eight)
{
    const int units = eight ? 4 : 8;
    int32_t n = 0;
    for (int g = 0; g < kGroups; g++) {
        const uint8_t* group = raw + 24 + g * kGroupBytes;
        if (stereo) {
            // even units feed the left channel, odd units the right
            for (int p = 0; p < units / 2; p++) {
                const Unit ul = unit_params(group, 2 * p, eight), ur = unit_params(group, 2 * p + 1, eight);
                for (int j = 0; j < kUnitSamples; j++, n++) {
                    s_in[2 * n] = decode_sample(group, 2 * p, j, eight, ul, cd.xa_hist_l);
                    s_in[2 * n + 1] = decode_sample(group, 2 * p + 1, j, eight, ur, cd.xa_hist_r);
                }
            }
        } else {
            for (int u = 0; u < units; u++) {
                const Unit unit = unit_params(group, u, eight);
                for (int j = 0; j < kUnitSamples; j++, n++)
                    s_in[2 * n] = s_in[2 * n + 1] = decode_sample(group, u, j, eight, unit, cd.xa_hist_l);
            }
        }
    }
    if (!stereo) {
        cd.xa_hist_r[0] = cd.xa_hist_l[0];
        cd.xa_hist_r[1] = cd.xa_hist_l[1];
    }
    return n;
}

// Linear interpolation to 44.1 kHz within the sector; returns the frame count.
int32_t resample(int32_t n, int32_t rate)
{
    int32_t out = 0, j = 0, phase = 0;
    while (j < n && out < kXaMaxOutFrames) {
        const int32_t j1 = j + 1 < n ? j + 1 : j;
        for (int c = 0; c < 2; c++) {
            const int64_t a = s_in[2 * j + c], b = s_in[2 * j1 + c];
            s_out[2 * out + c] = (int16_t)(a + (b - a) * phase / kOutRate);
        }
        out++;
        phase += rate;
        if (phase >= kOutRate) {
            phase -= kOutRate;
            j++;
        }
    }
    return out;
}

} // namespace

int maybe_deliver_xa_audio(const uint8_t* raw, int32_t lba, const uint8_t* subheader)
{
    const uint8_t file = subheader[0], channel = subheader[1], submode = subheader[2], coding = subheader[3];
    if (!(cd.mode_reg & 0x40) || raw[15] != 2 || (submode & 0x44) != 0x44) return 0;
    const uint32_t id = (uint32_t)file << 16 | (uint32_t)channel << 8 | coding;
    if ((cd.mode_reg & 0x08) && (file != cd.filter_file || channel != cd.filter_channel)) {
        trace_cdrom('a', 0, id, 0);
        return 0;
    }
    const int rate_bits = (coding >> 2) & 3, width_bits = (coding >> 4) & 3;
    if (rate_bits > 1 || width_bits > 1) {
        trace_cdrom('X', 0, id, 0); // a reserved rate or sample width
        return 0;
    }
    if (!cd.xa_stream_active || file != cd.xa_stream_file || channel != cd.xa_stream_channel ||
        coding != cd.xa_stream_coding) {
        // a new stream starts from silence
        cd.xa_hist_l[0] = cd.xa_hist_l[1] = cd.xa_hist_r[0] = cd.xa_hist_r[1] = 0;
        cd.xa_stream_active = 1;
        cd.xa_stream_file = file;
        cd.xa_stream_channel = channel;
        cd.xa_stream_coding = coding;
    }

    const int32_t n = decode_sector(raw, (coding & 1) != 0, width_bits == 1);
    cd_audio_silence_report(s_in, n, lba, 0);
    const int32_t count = resample(n, rate_bits ? 18900 : 37800);
    if (cd.cd_muted)
        memset(s_out, 0, sizeof(int16_t) * 2 * (size_t)count);
    else
        cd_audio_mix(s_out, count);
    cd_audio_silence_report(s_out, count, lba, 0x10000000u);
    spu_cd_audio_push(s_out, count);
    const uint32_t played = (uint32_t)file << 24 | (uint32_t)channel << 16 | (uint32_t)coding << 8;
    trace_cdrom('A', 0, played | (((uint32_t)count >> 5) & 0xFF), 0);
    return 1;
}

void stop_xa_stream()
{
    cd.xa_hist_l[0] = cd.xa_hist_l[1] = 0;
    cd.xa_hist_r[0] = cd.xa_hist_r[1] = 0;
    cd.xa_stream_file = cd.xa_stream_channel = cd.xa_stream_coding = 0xFF;
    cd.xa_stream_active = 0;
}

} // namespace cdrom_internal

extern "C" int cdrom_xa_stream_active(void) { return cdrom_internal::cd.xa_stream_active; }
