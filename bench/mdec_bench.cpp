// Cost of the motion decoder: 320 x 240 24-bit frames (300 macroblocks of
// movie-like blocks: a DC and a dozen AC coefficients each) fed through DMA
// channel 0 and drained through channel 1, as a multiple of 30 frames a
// second; and the host cost of one IDCT block (sparse, as movies have them,
// and dense) and one colour conversion, fast against reference.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"

namespace {

// 320 x 240 in 16 x 16 macroblocks is 20 x 15 = 300.
constexpr int kMacroblocks = 300;

// The fixed seed gives every run the same data. Callers shift the value right because the low bits
// of such a generator repeat after short periods.
uint32_t s_x = 1;
uint32_t rnd() { return s_x = s_x * 1664525u + 1013904223u; }

// Packs two halfwords to a word, the first in the low half. An odd count is filled up with the
// end-of-block code 0xFE00, which the decoder skips as padding.
std::vector<uint32_t> halfwords_to_words(std::vector<uint16_t> h)
{
    if (h.size() % 2) h.push_back(0xFE00);
    std::vector<uint32_t> w;
    for (size_t i = 0; i < h.size(); i += 2) w.push_back(h[i] | (uint32_t)h[i + 1] << 16);
    return w;
}

// Sends the quantisation tables and then the IDCT scale table. Both must be in place before the
// first frame, and main() also hands the scale table to the block timings.
void upload_tables()
{
    std::vector<uint16_t> h;
    // Each halfword carries two table bytes, so 64 of them fill the luma and chroma tables of 64
    // bytes each. For i = 0 the bytes are 2 and 3, sent as 0x0302; no entry is zero.
    for (int i = 0; i < 64; ++i) h.push_back((uint16_t)((2 + i % 7) | (3 + i % 5) << 8));
    std::vector<uint32_t> w = halfwords_to_words(h);
    mdec_write(0x1F801820u, 0x40000001u);
    for (uint32_t x : w) mdec_write(0x1F801820u, x);
    std::vector<uint16_t> u;
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
            // Row j is the cosine of frequency j sampled at eight points, with row 0 scaled by the
            // square root of one half: 32768 x 0.7071 gives 23170.
            const double c = (j == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * k + 1) * j * M_PI / 16.0);
            const long v = std::lround(32768.0 * c);
            u.push_back((uint16_t)(v > 32767 ? 32767 : v));
        }
    mdec_write(0x1F801820u, 0x60000000u);
    for (uint32_t x : halfwords_to_words(u)) mdec_write(0x1F801820u, x);
}

std::vector<uint32_t> frame_stream()
{
    std::vector<uint16_t> h;
    for (int m = 0; m < kMacroblocks * 6; ++m) {
        // A block opens with its quantiser scale, here 4, in the top six bits and a DC value of 0
        // to 255 below.
        h.push_back((uint16_t)(4u << 10 | (rnd() >> 24)));
        // The top six bits are the run of zeros to skip, 0 to 3 here, and the low bits the level.
        // Twelve codes advance by at most 12 x 4 = 48 places, so they stay inside the 64
        // coefficients.
        for (int i = 0; i < 12; ++i) h.push_back((uint16_t)((rnd() >> 30) << 10 | ((rnd() >> 20) & 0x3F)));
        h.push_back(0xFE00);
    }
    std::vector<uint32_t> w = halfwords_to_words(h);
    // The decode command holds the number of words that follow, itself not counted. A block is 14
    // halfwords, so 1800 blocks make 12600 words and the command becomes 0x30003138.
    w.insert(w.begin(), 0x30000000u | (uint32_t)w.size());
    return w;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main()
{
    mdec_init();
    upload_tables();
    const std::vector<uint32_t> stream = frame_stream();
    // A decoded macroblock is 16 x 16 x 3 = 768 bytes, or 192 words.
    std::vector<uint32_t> out(kMacroblocks * 192);
    constexpr int kFrames = 300;
    double best = 1e30;
    uint32_t got = 0;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            // The whole frame goes in before any of it is drained, and the next frame starts only
            // after the read.
            mdec_dma_write_words(stream.data(), (uint32_t)stream.size());
            got = mdec_dma_read_words(out.data(), (uint32_t)out.size());
        }
        const double s = seconds_since(t0);
        if (s < best) best = s;
    }
    std::printf("mdec_frame_320x240_24bit %.1f us\n", best * 1e6 / kFrames);
    std::printf("mdec_frame_rate_vs_30fps %.0f x\n", kFrames / best / 30.0);

    // block arithmetic alone, on coefficients as run-length decoding leaves
    // them (signed 11 bits): the first 14 in row order, the rest zero
    std::vector<int16_t> coeff(64 * 1024);
    // The top 11 bits less 0x400 give -1024 to 1023. Fourteen set coefficients are all of row 0
    // and six of row 1.
    for (size_t i = 0; i < coeff.size(); ++i) coeff[i] = (i % 64) < 14 ? (int16_t)((rnd() >> 21) - 0x400) : 0;
    const int16_t* scale = mdec.scale;
    int8_t pix[64];
    // Takes a byte of each result and is printed at the end, so the compiler cannot drop the timed
    // calls.
    int sink = 0;
    double fast = 1e30, ref = 1e30;
    // Fast and reference forms alternate within a round, so a slow spell of the host tends to
    // touch both.
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < 20; ++r)
            for (size_t b = 0; b < coeff.size(); b += 64) {
                mdec_idct(&coeff[b], scale, pix);
                sink += pix[5];
            }
        fast = std::min(fast, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < 20; ++r)
            for (size_t b = 0; b < coeff.size(); b += 64) {
                mdec_idct_reference(&coeff[b], scale, pix);
                sink += pix[5];
            }
        ref = std::min(ref, seconds_since(t0));
    }
    // and on dense blocks (every coefficient set), the fast form's worst case
    std::vector<int16_t> dense(64 * 1024);
    for (int16_t& c : dense) c = (int16_t)((rnd() >> 21) - 0x400);
    double fast_dense = 1e30;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < 20; ++r)
            for (size_t b = 0; b < dense.size(); b += 64) {
                mdec_idct(&dense[b], scale, pix);
                sink += pix[5];
            }
        fast_dense = std::min(fast_dense, seconds_since(t0));
    }
    // Each round makes 20 passes over 1024 blocks, 20480 calls.
    const double blocks = 20.0 * 1024;
    std::printf("mdec_idct_fast %.1f ns\n", fast * 1e9 / blocks);
    std::printf("mdec_idct_fast_dense %.1f ns\n", fast_dense * 1e9 / blocks);
    std::printf("mdec_idct_reference %.1f ns\n", ref * 1e9 / blocks);

    int8_t yuv[6][64];
    for (auto& b : yuv)
        for (int8_t& v : b) v = (int8_t)(rnd() >> 24);
    uint8_t rgb[768];
    double cfast = 1e30, cref = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < 20000; ++r) {
            // One sample changes per call, so no two successive conversions have to work on
            // identical input.
            yuv[0][r & 63] = (int8_t)r;
            mdec_rgb24(yuv, 0, rgb);
            sink += rgb[r % 768];
        }
        cfast = std::min(cfast, seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < 20000; ++r) {
            yuv[0][r & 63] = (int8_t)r;
            mdec_rgb24_reference(yuv, 0, rgb);
            sink += rgb[r % 768];
        }
        cref = std::min(cref, seconds_since(t0));
    }
    std::printf("mdec_rgb24_fast %.1f ns\n", cfast * 1e9 / 20000);
    std::printf("mdec_rgb24_reference %.1f ns\n", cref * 1e9 / 20000);
    std::printf("mdec_bench_checksum %d sum\n", sink & 0xFFFF);
    // Fails when the last frame did not yield the full 300 x 192 = 57600 words.
    return got == (uint32_t)(kMacroblocks * 192) ? 0 : 1;
}
