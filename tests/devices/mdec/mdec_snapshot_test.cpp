// The decoder's snapshot: write -> read -> write gives the same bytes in
// every state that matters, a restored decoder carries on where the saved
// one was, and a bad snapshot is refused with the decoder unchanged.
#include <cstring>

#include "mdec_test_support.h"

namespace {

using namespace mdec_test;

void put32(std::vector<uint8_t>& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = (uint8_t)(v >> (8 * i));
}

// A decoder half-way through draining one macroblock, with the next decode
// command collecting its parameters.
void busy_state()
{
    send(table_uploads());
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    mdec_write(kData, kDecode | kDepth24 | (uint32_t)w.size());
    send(w);
    for (int i = 0; i < 50; ++i) mdec_read(kData);
    mdec_write(kData, kDecode | kDepth15 | kBit15 | (uint32_t)w.size());
    send({w[0], w[1], w[2]});
    mdec_write(kCtrl, 0x60000000u);
    mdec_read(kCtrl);
}

TEST_F(MdecTest, SnapshotRoundTripsByteForByte)
{
    psx_cycle_count = 5000;
    struct Case {
        const char* name;
        void (*setup)();
    };
    const Case cases[] = {
        {"power-on", [] {}},
        {"mid-command with output pending", busy_state},
    };
    for (const Case& c : cases) {
        mdec_init();
        c.setup();
        psx_cycle_count += 777;
        const std::vector<uint8_t> first = snapshot();
        ASSERT_EQ(first.size(), mdec_snapshot_bytes()) << c.name;
        mdec_init();
        ASSERT_EQ(mdec_snapshot_read(first.data(), (uint32_t)first.size()), 1) << c.name;
        EXPECT_EQ(snapshot(), first) << c.name;
    }
    // the busy state's header and payload sizes
    const std::vector<uint8_t> s = snapshot();
    EXPECT_EQ(s.size(), 340u + 2 * 6 + 768) << "the whole output buffer, read-out bytes included";
    EXPECT_EQ(s[0], 2) << "version 2";
    int64_t age;
    memcpy(&age, &s[332], 8);
    EXPECT_EQ(age, 777) << "colour age in cycles";
}

TEST_F(MdecTest, RestoredDecoderCarriesOn)
{
    busy_state();
    const std::vector<uint8_t> saved = snapshot();
    const std::vector<uint32_t> w = words_of(macroblock_halfwords());
    auto finish = [&w]() {
        std::vector<uint8_t> first = drain(); // the rest of the 24-bit macroblock
        send({w.begin() + 3, w.end()});
        std::vector<uint8_t> second = drain();
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::vector<uint8_t> expect = finish();
    ASSERT_EQ(expect.size(), 568u + 512u);

    mdec_init();
    ASSERT_EQ(mdec_snapshot_read(saved.data(), (uint32_t)saved.size()), 1);
    EXPECT_EQ(finish(), expect);
    EXPECT_EQ(expect[568] | expect[569] << 8, kP1Even | 0x8000) << "the second command kept its bit-15 flag";
}

TEST_F(MdecTest, BadSnapshotsAreRefusedAndChangeNothing)
{
    psx_cycle_count = 100;
    busy_state();
    const std::vector<uint8_t> good = snapshot();
    struct Case {
        const char* name;
        size_t at; // 0xFFFF: shorten instead
        uint32_t value;
    };
    const Case cases[] = {
        {"version 3", 0, 3},
        {"version 0", 0, 0},
        {"read-out past the output", 48, 769},
        {"output larger than 8 MiB", 328, 0x800001},
        {"more parameters than the data holds", 324, 7},
        {"parameters beyond what the command expects", 8, 4},
        {"an expected count no command can ask for", 8, 0x20000},
        {"depth outside its two bits", 62, 4},
        {"current block outside its three bits", 63, 8},
        {"header cut short", 0xFFFF, 339},
        {"payload cut short", 0xFFFF, (uint32_t)good.size() - 1},
    };
    // change something first so that "unchanged" means the changed state
    mdec_read(kData);
    const std::vector<uint8_t> before = snapshot();
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.at == 0xFFFF) bad.resize(c.value);
        else if (c.at >= 60 && c.at < 68) bad[c.at] = (uint8_t)c.value;
        else put32(bad, c.at, c.value);
        EXPECT_EQ(mdec_snapshot_validate(bad.data(), (uint32_t)bad.size()), 0) << c.name;
        EXPECT_EQ(mdec_snapshot_read(bad.data(), (uint32_t)bad.size()), 0) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    EXPECT_EQ(mdec_snapshot_validate(nullptr, 400), 0);
    EXPECT_EQ(mdec_snapshot_validate(good.data(), (uint32_t)good.size()), 1);
}

TEST_F(MdecTest, OlderSnapshotsAndColourAges)
{
    psx_cycle_count = 10000;
    std::vector<uint8_t> s = snapshot();
    struct Case {
        const char* name;
        uint32_t version;
        int64_t age;
        int64_t restored; // colour age afterwards
    };
    const Case cases[] = {
        {"version 1 reads as version 2", 1, 300, 300},
        {"version 1 age 1000 meant never", 1, 1000, -1},
        {"version 2 age 1000 is an age", 2, 1000, 1000},
        {"-1 is never", 2, -1, -1},
        {"an age beyond the clock is never", 2, 10001, -1},
    };
    for (const Case& c : cases) {
        put32(s, 0, c.version);
        memcpy(&s[332], &c.age, 8);
        ASSERT_EQ(mdec_snapshot_read(s.data(), (uint32_t)s.size()), 1) << c.name;
        EXPECT_EQ(mdec_color_age_cycles(), c.restored) << c.name;
    }
}

TEST_F(MdecTest, RestoredCommandKeepsCollectingIntoAWideEnoughBuffer)
{
    // a decode of the largest size, saved after two words: the restored
    // decoder must hold every parameter the command still expects
    send(table_uploads());
    std::vector<uint8_t> s = snapshot();
    put32(s, 4, kDecode | kDepth8 | 0xFFFFu);
    put32(s, 8, 0x1FFFE);
    s[60 + 2] = 1; // depth
    s[60 + 3] = 4;
    s[60 + 4] = 1; // busy
    put32(s, 324, 4);
    // the mono block's first four halfwords; its zero value is left out
    const std::vector<uint16_t> mono = mono_block_halfwords();
    for (size_t i = 0; i < 4; ++i) {
        const uint16_t h = mono[i];
        s.push_back((uint8_t)h);
        s.push_back((uint8_t)(h >> 8));
    }
    ASSERT_EQ(mdec_snapshot_read(s.data(), (uint32_t)s.size()), 1);
    ASSERT_GE(mdec.params_cap, 0x1FFFEu);
    const std::vector<uint32_t> pad(0xFFFF - 2, kEnd | (uint32_t)kEnd << 16);
    EXPECT_EQ(mdec_dma_write_words(pad.data(), (uint32_t)pad.size()), pad.size());
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_input_end, 0x1FFFEu);
    EXPECT_EQ(st.busy, 0u);
    std::vector<uint8_t> out = drain();
    ASSERT_GE(out.size(), 64u);
    EXPECT_EQ(out[0], 163);
    EXPECT_EQ(out[1], 127);
}

} // namespace
