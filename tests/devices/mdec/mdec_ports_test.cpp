// The decoder's ports: the status word through a whole command, the
// control register's reset and DMA enables, the DMA word services of
// channels 0 and 1, read-out at the end of the output and the
// movie-activity queries.
#include "mdec_test_support.h"

namespace {

using namespace mdec_test;

// The other status fields appear as plain shifts in the tests: depth at bit 25, the signed flag at
// bit 24, the current block at bit 16, and in the low half the parameter words due minus one. With
// nothing due that is 0 - 1 = 0xFFFF, so 0x8604FFFF reads as output empty, depth 3, block 4, idle.
constexpr uint32_t kOutEmpty = 1u << 31, kInFull = 1u << 30, kBusy = 1u << 29, kInReq = 1u << 28,
                   kOutReq = 1u << 27;

uint32_t status() { return mdec_read(kCtrl); }

TEST_F(MdecTest, StatusThroughADecodeCommand)
{
    EXPECT_EQ(status(), 0x8604FFFFu) << "empty output, 15-bit, block 4, no parameters due";
    mdec_write(kCtrl, 0x60000000u);
    EXPECT_EQ(status(), 0x8604FFFFu | kInReq) << "enabling both DMA directions adds only the data-in request";

    send(table_uploads());
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    mdec_write(kData, kDecode | kDepth24 | kSigned | (uint32_t)w.size());
    // 7 words due: the field shows 6; depth 2, signed, busy, still asking for data
    EXPECT_EQ(status(), kOutEmpty | kBusy | kInReq | 2u << 25 | 1u << 24 | 4u << 16 | 6u);
    // Stops one word short because the seventh word starts the decode. With w.size() = 7 the field
    // reads 5 after word 0 and 0 after word 5.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        mdec_write(kData, w[i]);
        EXPECT_EQ(status() & 0xFFFFu, (uint32_t)(w.size() - 2 - i)) << "after word " << i;
    }
    // last_status holds what the loop's final status() call read.
    EXPECT_EQ(mdec.last_status & 0xFFFFu, 0u) << "one word missing reads 0";
    mdec_write(kData, w.back());
    // 768 bytes wait: no data-in request, input full, busy while more than 128 bytes are left
    EXPECT_EQ(status(), kInFull | kBusy | kOutReq | 2u << 25 | 1u << 24 | 4u << 16 | 0xFFFFu);
    EXPECT_EQ(mdec_dma_write_ready(), 0) << "no new input while output is pending";

    uint32_t words = 0;
    // 768 bytes are 192 words. Busy drops at word 160, where 768 - 640 = 128 bytes are left, well
    // before the output is empty.
    while (mdec_dma_read_ready()) {
        mdec_read(kData);
        ++words;
        const uint32_t left = 768 - 4 * words;
        // The word that empties the output also clears input-full and the output request, so the
        // checks below hold only while bytes remain. The state after it is checked behind the
        // loop.
        if (left == 0) break;
        EXPECT_EQ((status() & kBusy) != 0, left > 128) << left << " bytes left";
        EXPECT_EQ(status() & (kInFull | kOutReq | kOutEmpty), kInFull | kOutReq);
    }
    EXPECT_EQ(words, 192u);
    // Depth and sign still show the finished command; draining does not bring back the power-on
    // values.
    EXPECT_EQ(status(), kOutEmpty | kInReq | 2u << 25 | 1u << 24 | 4u << 16 | 0xFFFFu);
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.dma_out_words, 192u);
    EXPECT_EQ(st.dma_read_underflows, 0u);
    EXPECT_EQ(st.output_size, 0u) << "the last read empties the output";

    // The empty read returns 0 but still counts as a word taken, hence 193 below for 192 real
    // words.
    EXPECT_EQ(mdec_read(kData), 0u);
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.dma_read_underflows, 1u) << "reading with nothing pending counts an underflow";
    EXPECT_EQ(st.dma_out_words, 193u);
}

TEST_F(MdecTest, ControlResetKeepsTablesAndDropsEverythingElse)
{
    send(table_uploads());
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    mdec_write(kData, kDecode | kDepth24 | (uint32_t)w.size());
    send(w);
    mdec_write(kData, kDecode | kDepth8 | 9u); // input for the next command would wait behind output
    ASSERT_TRUE(mdec_dma_read_ready());
    const int16_t scale = mdec.scale[0];
    // Bit 31 resets, and bit 29 in the same word sets the DMA-out enable, which must still be set
    // afterwards. Bit 30 is clear, so the expected status has no data-in request.
    mdec_write(kCtrl, 0x80000000u | 1u << 29);
    EXPECT_EQ(mdec_dma_read_ready(), 0);
    EXPECT_EQ(status(), 0x8604FFFFu) << "reset: 15-bit, block 4, idle; the DMA-out enable has no request without output";
    EXPECT_EQ(mdec.enable_dma_out, 1);
    EXPECT_EQ(mdec.scale[0], scale);
    EXPECT_EQ(mdec.quant_luma[2], 8);
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_macroblocks, 0u);
    EXPECT_EQ(st.command, 0u);
    EXPECT_EQ(mdec_get_decode_count(), 1u) << "the decode count is not part of the reset";
}

TEST_F(MdecTest, DmaChannelsMoveWholeStreams)
{
    // The uploads are 66 words, two commands with 32 table words each. The first decode adds 1 +
    // 7, so output becomes pending at word 74 of 82.
    std::vector<uint32_t> stream = table_uploads();
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    stream.push_back(kDecode | kDepth15 | (uint32_t)w.size());
    stream.insert(stream.end(), w.begin(), w.end());
    stream.push_back(kDecode | kDepth15 | (uint32_t)w.size()); // a second command behind the output
    stream.insert(stream.end(), w.begin(), w.end());

    // runs of 5 words, as the DMA controller might hand them over
    size_t at = 0;
    uint32_t taken = 0;
    while (at < stream.size() && mdec_dma_write_ready()) {
        const uint32_t n = (uint32_t)std::min<size_t>(5, stream.size() - at);
        // The return value can be smaller than n. Fourteen runs move 70 words, then the fifteenth
        // offers 5 and gets 4; advancing by n would skip the second decode command.
        const uint32_t got = mdec_dma_write_words(stream.data() + at, n);
        at += got;
        taken += got;
    }
    const size_t first = table_uploads().size() + 1 + w.size();
    EXPECT_EQ(taken, first) << "channel 0 stops at the word that made output pending";
    EXPECT_EQ(mdec_dma_write_words(stream.data() + at, 4), 0u);
    // The dma_in_words count checked at the end rests on this call: the 8 words sent later one at
    // a time, without such a call, do not show in it.
    mdec_debug_dma_in_end(0x80010000u, taken);

    // Larger than the 512 bytes (128 words) one 15-bit macroblock gives, with a marker value so
    // that a write past the output shows up.
    std::vector<uint32_t> out(200, 0xDEADBEEFu);
    EXPECT_EQ(mdec_dma_read_words(out.data(), 200), 128u) << "channel 1 stops when the output is empty";
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; j += 2) {
            // A row is 32 bytes and a pixel 2, so a word holds two pixels, the left one in the low
            // half. Row 1, column 2 is word (32 + 4) / 4 = 9.
            const uint32_t word = out[(i * 32 + j * 2) / 4];
            ASSERT_EQ(word & 0xFFFFu, expected_15(i, j)) << i << "," << j;
            ASSERT_EQ(word >> 16, expected_15(i, j + 1)) << i << "," << j + 1;
        }
    EXPECT_EQ(out[128], 0xDEADBEEFu);

    // the second command goes in word by word now
    EXPECT_EQ(mdec_dma_write_ready(), 1);
    while (at < stream.size() && mdec_dma_write_ready()) mdec_dma_write_word(stream[at++]);
    // Ready has to hold up to the very last word; dropping earlier would end the loop with `at`
    // short of the end.
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(mdec_dma_read_words(out.data(), 200), 128u);
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.dma_in_words, (uint32_t)first);
    EXPECT_EQ(mdec_get_decode_count(), 2u);
}

TEST_F(MdecTest, LastWordOfAnOddOutputIsPaddedWithZeros)
{
    // a 6-byte output exists only through a snapshot
    std::vector<uint8_t> s = snapshot();
    const uint8_t bytes[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    s.insert(s.end(), bytes, bytes + 6);
    // Offset 328 is the output size. It is 0 in a fresh decoder's snapshot, so setting the low
    // byte is enough, and the six bytes appended above become the payload.
    s[328] = 6;
    ASSERT_EQ(mdec_snapshot_read(s.data(), (uint32_t)s.size()), 1);
    EXPECT_EQ(mdec_dma_read_word(), 0x44332211u);
    EXPECT_EQ(mdec_dma_read_ready(), 1);
    EXPECT_EQ(mdec_dma_read_word(), 0x00006655u);
    EXPECT_EQ(mdec_dma_read_ready(), 0);
    // Emptying the output rewinds both fields, although the last read asked for two bytes more
    // than there were.
    EXPECT_EQ(mdec.output_size, 0u);
    EXPECT_EQ(mdec.output_pos, 0u);
}

TEST_F(MdecTest, MovieActivityFollowsTheLastColourDecode)
{
    EXPECT_EQ(mdec_recently_active(100), 0) << "never decoded";
    EXPECT_EQ(mdec_color_age_cycles(), -1);
    send(table_uploads());
    const std::vector<uint32_t> mono = words_of(mono_block_halfwords());
    mdec_write(kData, kDecode | kDepth8 | (uint32_t)mono.size());
    send(mono);
    // The output has to be emptied first, because the next decode command is not taken while any
    // is pending.
    drain();
    EXPECT_EQ(mdec_color_age_cycles(), -1) << "monochrome decodes are no movie";

    psx_cycle_count = 1000000;
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    mdec_write(kData, kDecode | kDepth24 | (uint32_t)w.size());
    send(w);
    // The cases put the limit at 169344 + n * 338688 cycles, inclusive: with n = 1 an age of
    // 508032 is still active and 508033 is not.
    struct Case {
        uint64_t later;
        uint32_t n;
        int active;
    };
    const Case cases[] = {
        {0, 0, 1}, {169344, 0, 1}, {169345, 0, 0}, {169344 + 338688, 1, 1}, {169345 + 338688, 1, 0},
    };
    for (const Case& c : cases) {
        psx_cycle_count = 1000000 + c.later;
        EXPECT_EQ(mdec_recently_active(c.n), c.active) << c.later << " cycles later, n " << c.n;
        EXPECT_EQ(mdec_color_age_cycles(), (int64_t)c.later);
    }
    psx_cycle_count = 999999;
    EXPECT_EQ(mdec_color_age_cycles(), -1) << "a clock behind the decode";
    EXPECT_EQ(mdec_recently_active(5), 0);
}

TEST_F(MdecTest, TraceRingRecordsTheDecodersSteps)
{
    send(table_uploads());
    // Drops the events of the table uploads, so that numbering restarts at 0 and the list below
    // holds this decode alone.
    mdec_debug_clear();
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    mdec_write(kData, kDecode | kDepth24 | (uint32_t)w.size());
    send(w);
    std::vector<uint32_t> out(200);
    // Asks for 200 words where 192 exist. The bulk read stops at the end without counting an
    // underflow; the single read after it causes the only one.
    ASSERT_GT(mdec_dma_read_words(out.data(), 200), 0u);
    mdec_dma_read_word(); // nothing left: an underflow
    mdec_write(kCtrl, 0x80000000u);
    std::vector<MdecTraceRecord> rec(16);
    const uint32_t n = mdec_debug_copy_events(0, ~0ull, rec.data(), 16);
    // Equal counts show that the 16 records had room for everything logged.
    ASSERT_EQ(mdec_debug_get_event_total(), n);
    std::vector<uint32_t> kinds;
    for (uint32_t i = 0; i < n; i++) {
        kinds.push_back(rec[i].kind);
        EXPECT_EQ(rec[i].seq, i);
    }
    // command begun, decoded, done; output drained; underflow; reset; control write
    EXPECT_EQ(kinds, (std::vector<uint32_t>{3, 5, 4, 10, 11, 1, 2}));
    EXPECT_EQ(rec[0].value, kDecode | kDepth24 | (uint32_t)w.size());
    EXPECT_EQ(rec[1].macroblocks, 1u);
    EXPECT_EQ(rec[4].underruns, 1u);
    EXPECT_EQ(rec[6].value, 0x80000000u);
    EXPECT_EQ(mdec_debug_copy_events(1, 2, rec.data(), 16), 1u) << "the window is half-open";
    mdec_debug_clear();
    EXPECT_EQ(mdec_debug_get_event_total(), 0u);
    EXPECT_STREQ(mdec_trace_kind_name(1), "reset");
    EXPECT_STREQ(mdec_trace_kind_name(11), "read_underflow");
    EXPECT_STREQ(mdec_trace_kind_name(12), "unknown");
    EXPECT_STREQ(mdec_trace_kind_name(0), "unknown");
}

} // namespace
