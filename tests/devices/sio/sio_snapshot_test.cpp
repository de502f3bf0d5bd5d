// The controller port's save-state record: a restore in the middle of a
// card sector read continues byte for byte with the same timing, the older
// record lengths get their defaults, out-of-range values are clamped where
// the record allows it and refused where the port could not run from them,
// and a refused record leaves the machine as it was.
#include <gtest/gtest.h>

#include <vector>

#include "devices/pads/pad_port.h"
#include "devices/sio/sio_snapshot.h"
#include "psx_guest_clock.h"
#include "sio_script.h"
#include "support/temp_dir.h"

namespace {

using namespace siotest;
using Bytes = std::vector<uint8_t>;

Bytes snapshot()
{
    Bytes b(sio_snapshot_bytes());
    sio_snapshot_write(b.data());
    return b;
}

void put_le(Bytes& b, size_t at, uint32_t v, size_t n)
{
    ASSERT_LE(at + n, b.size());
    for (size_t i = 0; i < n; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

void put16(Bytes& b, size_t at, uint16_t v) { put_le(b, at, v, 2); }
void put32(Bytes& b, size_t at, uint32_t v) { put_le(b, at, v, 4); }

// What the guest sees of one byte: the reply, and STAT bit 7 and interrupt
// 7 one cycle before and at the acknowledge time.
struct Seen {
    uint8_t reply;
    bool early_ack, ack, irq;
    bool operator==(const Seen&) const = default;
};

// The rest of a byte whose shift has run for `shifted` cycles.
Seen finish(uint32_t shifted)
{
    i_stat &= ~(1u << 7);
    sio_advance(kShift - shifted);
    Seen s{};
    s.reply = (uint8_t)sio_read(kData);
    sio_advance(kAckDelay - 1);
    s.early_ack = (sio_peek_stat() & 0x80u) != 0;
    sio_advance(1);
    s.ack = (sio_read(kStat) & 0x80u) != 0;
    s.irq = (i_stat & (1u << 7)) != 0;
    sio_write(kCtrl, (uint16_t)(ctrl_for(0) | 0x10u));
    return s;
}

Seen exchange(uint8_t byte)
{
    sio_write(kData, byte);
    return finish(0);
}

class SioSnapshot : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        memcard_init_slots(dir_.str().c_str(), nullptr);
        sio_set_pad_connected(0, 1);
        sio_set_pad_analog(0, 1, 0x80, 0x80, 0x80, 0x80);
    }
    void TearDown() override { memcard_init_slots(nullptr, nullptr); }
    psxtest::TempDir dir_{"sio_snapshot"};
};

TEST_F(SioSnapshot, RecordLayoutAndSections)
{
    EXPECT_EQ(sio_snapshot_bytes(), 593u);
    uint32_t ends[5] = {};
    sio_snapshot_section_ends(ends);
    EXPECT_EQ(std::vector<uint32_t>(ends, ends + 5), (std::vector<uint32_t>{10, 38, 475, 533, 593}));

    sio_write(0x1F80104Eu, 0x1234);
    sio_set_pad_type(1, 4, 0x80, 0x80, 0x80, 0x80);
    sio_request_pad_type(0, 3);
    const Bytes b = snapshot();
    struct Field {
        size_t at;
        Bytes bytes;
    } fields[] = {
        {1, {0xFF}},          // reply byte after power-on
        {2, {0x05, 0x00}},    // STAT
        {8, {0x34, 0x12}},    // BAUD
        {10, {0x01, 0x04}},   // types of both ports
        {34, {0x03, 0x00}},   // port 0's request
        {36, {0xFF, 0xFF}},   // port 1 has none: sign-extended
        {184, {0x08}},        // FLAG of a card not written since start
        {541, {0xFF, 0xFF}},  // rumble map of port 0
        {563, {0x01, 0x01}},  // analog device of both ports
    };
    for (const Field& f : fields)
        EXPECT_EQ(Bytes(b.begin() + f.at, b.begin() + f.at + f.bytes.size()), f.bytes) << "offset " << f.at;
}

TEST_F(SioSnapshot, RestoreMidSectorReadContinuesWithTheSameTiming)
{
    select(0);
    const Bytes head = {0x81, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (uint8_t b : head) exchange(b);
    for (int i = 0; i < 5; ++i) exchange(0x00); // five data bytes out
    // cut in the middle of the next byte's shift
    i_stat &= ~(1u << 7);
    sio_write(kData, 0x00);
    sio_advance(500);
    const Bytes saved = snapshot();

    auto rest = [] {
        std::vector<Seen> seen = {finish(500)};
        for (int i = 0; i < 128 - 6 + 2; ++i) seen.push_back(exchange(0x00)); // data, checksum, end code
        return seen;
    };
    const std::vector<Seen> first = rest();
    ASSERT_EQ(first.back().reply, 0x47);
    EXPECT_EQ(first[0].reply, 0x00) << "sector 0 byte 5 of a formatted card";
    EXPECT_FALSE(first[0].early_ack);
    EXPECT_TRUE(first[0].ack);

    sio_init(); // wipe the live exchange: the record alone must carry it
    ASSERT_EQ(sio_snapshot_read(saved.data(), saved.size()), 1);
    EXPECT_EQ(snapshot(), saved) << "a restored record writes back the same bytes";
    EXPECT_EQ(rest(), first);
    deselect();
}

TEST_F(SioSnapshot, OlderLengthsRestoreWithDefaults)
{
    // port 0: analog, locked, rumble map 01 00 ..; port 1: JogCon with steering
    transact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    transact(0, {0x01, 0x44, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00});
    transact(0, {0x01, 0x4D, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    transact(0, {0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(sio_get_pad_mode_locked(0), 1);
    sio_set_pad_connected(1, 1);
    sio_set_pad_type(1, 2, 0xA0, 0x80, 0x80, 0x80);
    transact(1, {0x01, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    const Bytes full = snapshot();

    struct Case {
        size_t size;
        uint8_t small_after_poll, large_after_poll; // 01 42 00 AA BB
        int locked;
        uint8_t jogcon_status; // status byte of port 1's next poll, steering unchanged
    } cases[] = {
        {541, 0xAA, 0xBB, 0, 0x01}, // map 00 01 FF..: small then large; steering restarts at 0
        {557, 0xBB, 0xAA, 0, 0x01}, // the record's map, JogCon reset
        {561, 0xBB, 0xAA, 0, 0x00},
        {565, 0xBB, 0xAA, 1, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        sio_init();
        ASSERT_EQ(sio_snapshot_validate(full.data(), c.size), 1);
        ASSERT_EQ(sio_snapshot_read(full.data(), c.size), 1);
        sio_set_pad_sticks(1, 0xA0, 0x80, 0x80, 0x80); // sticks come from the host, not the record
        EXPECT_EQ(sio_get_pad_mode_locked(0), c.locked);
        transact(0, {0x01, 0x42, 0x00, 0xAA, 0xBB, 0x00, 0x00, 0x00, 0x00});
        uint8_t small_motor = 0, large_motor = 0;
        sio_get_pad_rumble(0, &small_motor, &large_motor);
        EXPECT_EQ(small_motor, c.small_after_poll);
        EXPECT_EQ(large_motor, c.large_after_poll);
        const auto r = transact(1, {0x01, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        EXPECT_EQ(r[7].byte, c.jogcon_status);
    }
}

TEST_F(SioSnapshot, OutOfRangeValuesAreClampedOrReset)
{
    sio_set_pad_connected(1, 1);
    sio_set_pad_type(1, 4, 0x80, 0x80, 0x80, 0x80);
    select(0);
    send(0, 0x01);
    send(0, 0x42); // the pad is replying
    Bytes b = snapshot();
    deselect();
    put16(b, 565 + 14, 4000);   // port 1's X motion
    put16(b, 565 + 16, 0xF000); // port 1's Y motion, -4096
    b[561] = 7;                 // lock of port 0
    b[563] = 9;                 // analog device of port 0
    Bytes cut = b;
    cut[29] = 9; // a reply longer than the buffer

    ASSERT_EQ(sio_snapshot_read(b.data(), b.size()), 1);
    int32_t dx = 0, dy = 0;
    sio_get_pad_mouse(1, &dx, &dy);
    EXPECT_EQ(dx, 3810);
    EXPECT_EQ(dy, -3840);
    EXPECT_EQ(sio_get_pad_mode_locked(0), 1);
    EXPECT_EQ(snapshot()[563], 1);
    EXPECT_EQ(send(0, 0x00).byte, 0x5A) << "the exchange goes on";

    ASSERT_EQ(sio_snapshot_read(cut.data(), cut.size()), 1);
    const Reply r = send(0, 0x00);
    EXPECT_EQ(r.byte, 0xFF) << "the exchange was reset";
    EXPECT_FALSE(r.ack);
}

TEST_F(SioSnapshot, RefusedRecordsChangeNothing)
{
    select(0);
    for (uint8_t b : {0x81, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) send(0, b);
    const Bytes live = snapshot(); // card in state 10, one data byte out
    ASSERT_EQ(live[38], 10);

    auto with = [&live](auto change) {
        Bytes b = live;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        Bytes record;
        size_t size;
    } cases[] = {
        {"592 bytes", live, 592},
        {"594 bytes", with([](Bytes& b) { b.push_back(0); }), 594},
        {"empty", live, 0},
        {"card slot 2", with([](Bytes& b) { put32(b, 42, 2); }), 593},
        {"data index past the sector", with([](Bytes& b) { put32(b, 179, 129); }), 593},
        {"data index 128 while sending", with([](Bytes& b) { put32(b, 179, 128); }), 593},
        {"saved transfer index", with([](Bytes& b) { put32(b, 328 + 137, 200); }), 593},
        {"saved transfer receiving", with([](Bytes& b) {
             put32(b, 185, 14);
             put32(b, 185 + 137, 128);
         }), 593},
        {"pad type 5", with([](Bytes& b) { b[11] = 5; }), 593},
        {"type request 5", with([](Bytes& b) { put16(b, 34, 5); }), 593},
        {"short record, card slot 3", with([](Bytes& b) { put32(b, 42, 3); }), 541},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sio_snapshot_validate(c.size ? c.record.data() : nullptr, c.size), 0);
        EXPECT_EQ(sio_snapshot_read(c.record.data(), c.size), 0);
        EXPECT_EQ(snapshot(), live);
    }
    EXPECT_EQ(sio_snapshot_read(nullptr, 593), 0);
    EXPECT_EQ(send(0, 0x00).byte, (uint8_t)'C') << "the read goes on after the refusals (\"MC\")";
    deselect();
}

}  // namespace
