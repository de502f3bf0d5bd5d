// Memory-card byte scripts: sector read and write with their checksums and
// end codes, identification, FLAG per slot, missing cards and bad commands,
// a failed file flush, transfers cut by the select line, and the records
// the diagnostics receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "devices/sio/sio_diag.h"
#include "diagnostics/card_trace.h"
#include "diagnostics/sio_diag_row.h"
#include "sio_script.h"
#include "support/temp_dir.h"

namespace {

using namespace siotest;
using Bytes = std::vector<uint8_t>;

// Builds one full read exchange of 140 bytes: ten header bytes, 128 zeros that clock the data out,
// then two for the checksum and the end code. The sector goes high byte first, so 0x0123 is sent
// as 0x01, 0x23. In the reply the data therefore sits at indices 10 to 137, the checksum at 138
// and the end code at 139.
Bytes read_script(uint16_t sector)
{
    Bytes s = {0x81, 0x52, 0x00, 0x00, (uint8_t)(sector >> 8), (uint8_t)sector, 0x00, 0x00, 0x00, 0x00};
    s.resize(s.size() + 128 + 2, 0x00);
    return s;
}

// The transfer checksum covers both sector bytes as well as the data: for sector 0x0123 it starts
// at 0x01 ^ 0x23 = 0x22 before the first data byte is folded in.
uint8_t xor_of(uint16_t sector, const Bytes& data)
{
    uint8_t c = (uint8_t)((sector >> 8) ^ (sector & 0xFF));
    for (uint8_t b : data) c ^= b;
    return c;
}

// The checksum is the caller's, so a test can send a wrong one. After it come three zero bytes
// that clock out 0x5C, 0x5D and the end code, which makes 6 + 128 + 4 = 138 bytes for a whole
// sector.
Bytes write_script(uint16_t sector, const Bytes& data, uint8_t checksum)
{
    Bytes s(6 + data.size() + 4, 0x00);
    const uint8_t head[6] = {0x81, 0x57, 0x00, 0x00, (uint8_t)(sector >> 8), (uint8_t)sector};
    std::copy(head, head + 6, s.begin());
    std::copy(data.begin(), data.end(), s.begin() + 6);
    s[6 + data.size()] = checksum;
    return s;
}

// Since 7 is odd, the 128 bytes are all different modulo 256, so data shifted by a byte or
// repeated cannot compare equal. Seed 0x11 gives 0x11, 0x18, 0x1F and so on.
Bytes pattern(uint8_t seed)
{
    Bytes d(128);
    for (size_t i = 0; i < d.size(); ++i) d[i] = (uint8_t)(seed + i * 7);
    return d;
}

// A file that cannot be opened yields an empty vector, not an error, so check the size before
// slicing the result.
Bytes file_bytes(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// Both slots hold cards backed by files in a temporary folder of the test's own. dir_ is a member,
// so the folder object outlives TearDown, which resets the slots first.
class SioCard : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // The result counts the mounted cards; a setup with one enabled slot returns 1 further
        // down.
        ASSERT_EQ(memcard_init(dir_.str().c_str()), 2);
    }
    void TearDown() override { memcard_init_slots(nullptr, nullptr); }

    // Returns just the 128 data bytes; the checksum in the reply is not compared here. Pass end to
    // tell a good read (0x47) from a refused one.
    Bytes read_data(uint32_t port, uint16_t sector, uint8_t* end = nullptr)
    {
        const Bytes r = bytes_of(transact(port, read_script(sector)));
        if (end) *end = r.back();
        return Bytes(r.begin() + 10, r.begin() + 138);
    }
    // FLAG is the reply to the command byte, so three bytes of the identification command are
    // enough to see it: 0x08 before the first write, 0x00 after one.
    uint8_t flag(uint32_t port) { return transact(port, {0x81, 0x53, 0x00})[1].byte; }

    psxtest::TempDir dir_{"sio_card"};
};

TEST_F(SioCard, ReadOfAFreshCardsHeaderSector)
{
    const auto r = transact(0, read_script(0));
    ASSERT_EQ(r.size(), 140u);
    const Bytes b = bytes_of(r);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x00, 0x5C, 0x5D, 0x00, 0x00}));
    EXPECT_EQ(b[10], 'M');
    EXPECT_EQ(b[11], 'C');
    // 'M' ^ 'C' is 0x4D ^ 0x43 = 0x0E. Sector 0 adds nothing to the transfer checksum, so 0x0E ^
    // 0x0E leaves 0x00.
    EXPECT_EQ(b[137], 0x0E) << "the frame's own check byte";
    EXPECT_EQ(b[138], 0x00) << "transfer checksum: the check byte cancels the rest";
    EXPECT_EQ(b[139], 0x47);
    expect_acked_but_last(r);
    EXPECT_FALSE(sio_card_protocol_active());
}

TEST_F(SioCard, IdentificationAnswersTheCardSize)
{
    const auto r = transact(1, {0x81, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // The last four bytes are two big-endian numbers: 0x0400 sectors of 0x0080 bytes, or 1024 *
    // 128 = 131072, the size of the card file.
    EXPECT_EQ(bytes_of(r), (Bytes{0xFF, 0x08, 0x5A, 0x5D, 0x04, 0x00, 0x00, 0x80}));
    expect_acked_but_last(r);
}

TEST_F(SioCard, WriteReachesTheFileAndReadsBack)
{
    const Bytes data = pattern(0x11);
    const auto r = transact(1, write_script(0x0123, data, xor_of(0x0123, data)));
    ASSERT_EQ(r.size(), 138u);
    const Bytes b = bytes_of(r);
    // The sector bytes come back one position late: 0x01 is sent at index 4 and returns at 5, 0x23
    // at 6. The 0x00 at index 7 shows that the data, which starts with 0x11, is not echoed.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x01, 0x23, 0x00}));
    EXPECT_EQ(Bytes(b.end() - 3, b.end()), (Bytes{0x5C, 0x5D, 0x47}));
    expect_acked_but_last(r);

    EXPECT_EQ(read_data(1, 0x0123), data);
    const Bytes file = file_bytes(dir_ / "card2.mcd");
    ASSERT_EQ(file.size(), 131072u);
    EXPECT_EQ(Bytes(file.begin() + 0x123 * 128, file.begin() + 0x124 * 128), data) << "flushed at once";
    EXPECT_EQ(flag(1), 0x00) << "FLAG clears after a write";
    EXPECT_EQ(flag(0), 0x08) << "the other slot keeps its own FLAG";
    EXPECT_EQ(memcard_last_flush_result(1), 0);
}

TEST_F(SioCard, WrongChecksumAnswers4EAndKeepsTheOldSector)
{
    const Bytes before = read_data(0, 7);
    const Bytes data = pattern(0x40);
    // Flipping one bit of the right checksum guarantees a mismatch whatever the pattern is.
    const Bytes r = bytes_of(transact(0, write_script(7, data, (uint8_t)(xor_of(7, data) ^ 1))));
    EXPECT_EQ(r.back(), 0x4E);
    EXPECT_EQ(read_data(0, 7), before);
    EXPECT_EQ(flag(0), 0x00) << "FLAG clears whatever the outcome";
}

// 0x0400 is the first number past the 1024 sectors. The write carries a correct checksum, so the
// sector alone causes the refusal, and its end code 0xFF differs from the 0x4E of a bad checksum.
TEST_F(SioCard, SectorsBeyondTheCardAnswerFF)
{
    uint8_t end = 0;
    const Bytes data = read_data(0, 0x0400, &end);
    EXPECT_EQ(data, Bytes(128, 0xFF));
    EXPECT_EQ(end, 0xFF);
    const Bytes w = pattern(1);
    EXPECT_EQ(bytes_of(transact(0, write_script(0x0400, w, xor_of(0x0400, w)))).back(), 0xFF);
    EXPECT_EQ(flag(0), 0x00);
}

TEST_F(SioCard, MissingCardAndUnsupportedCommand)
{
    const MemcardSlotConfig slots[2] = {{nullptr, 1}, {nullptr, 0}};
    ASSERT_EQ(memcard_init_slots(dir_.str().c_str(), slots), 1);
    const auto none = transact(1, {0x81, 0x52});
    EXPECT_EQ(bytes_of(none), (Bytes{0xFF, 0xFF}));
    EXPECT_FALSE(none[0].ack) << "no card: the address byte is not acknowledged";

    // The card is present and acknowledges its address, but the unknown command gets 0xFF where
    // FLAG would be and no acknowledge.
    const auto bad = transact(0, {0x81, 0x99, 0x00});
    EXPECT_EQ(bytes_of(bad), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(bad[0].ack);
    EXPECT_FALSE(bad[1].ack);
    EXPECT_FALSE(sio_card_protocol_active());
}

TEST_F(SioCard, FailedFlushAnswers4EAndTheSectorStaysInMemory)
{
    // a folder where the card file was: the replacement cannot land
    std::filesystem::remove(dir_ / "card1.mcd");
    // The inner folder keeps card1.mcd from being an empty directory, which could be removed or
    // replaced like a file.
    std::filesystem::create_directories(dir_ / "card1.mcd" / "keep");
    const Bytes data = pattern(0x77);
    EXPECT_EQ(bytes_of(transact(0, write_script(9, data, xor_of(9, data)))).back(), 0x4E);
    EXPECT_EQ(memcard_last_flush_result(0), -1);
    EXPECT_EQ(read_data(0, 9), data);
    int dirty = 0;
    memcard_debug_info(0, nullptr, nullptr, nullptr, &dirty);
    EXPECT_EQ(dirty, 1) << "tried again at the next flush";
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "card1.mcd" / "keep"));
}

TEST_F(SioCard, SelectDropCutsATransferAndTheNextStartsOver)
{
    const Bytes data = pattern(0x22);
    transact(0, write_script(3, data, xor_of(3, data)));
    select(0);
    const Bytes script = read_script(3);
    // Twenty bytes are the ten of the header and ten of data, so the select line drops in the
    // middle of the sector.
    for (size_t i = 0; i < 20; ++i) send(0, script[i]);
    EXPECT_TRUE(sio_card_protocol_active());
    deselect();
    EXPECT_FALSE(sio_card_protocol_active());
    EXPECT_EQ(read_data(0, 3), data);
    EXPECT_EQ(flag(0), 0x00) << "the slot's FLAG survives the cut";

    const SioCardTxn* ring = nullptr;
    uint32_t index = 0;
    int open = 1;
    sio_get_card_txns(&ring, &index, &open);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(open, 0);
    // index points past the newest record. The FLAG query is at index - 1, the complete read at -
    // 2 and the cut one at - 3, so another exchange added above would shift these offsets. The
    // mask wraps the index and needs a ring size that is a power of two.
    const SioCardTxn& cut = ring[(index - 3) & (SIO_CARD_TXN_SIZE - 1)];
    EXPECT_EQ(cut.reason, 6);
    EXPECT_EQ(cut.first_cmd, 0x52);
    EXPECT_EQ(cut.byte_count, 20);
    const SioCardTxn& done = ring[(index - 2) & (SIO_CARD_TXN_SIZE - 1)];
    EXPECT_EQ(done.reason, 1);
    EXPECT_EQ(done.sector, 3);
    EXPECT_EQ(done.byte_count, 140);
}

TEST_F(SioCard, FinishedReadsReachTheRecordersOnceTheirRowIsInstalled)
{
    card_read_summary_reset();
    read_data(0, 1);
    const CardReadSummary* recs = nullptr;
    EXPECT_EQ(card_read_summary_get(&recs), 0u) << "neutral row: nothing recorded";
    diag_install_sio_row();
    read_data(0, 2);
    // The row goes back to neutral before the ASSERT, since a failed ASSERT leaves the test at
    // once and would keep the recorders installed for later tests.
    sio_reset_diag_row();
    ASSERT_EQ(card_read_summary_get(&recs), 1u);
    EXPECT_EQ(recs[0].sector, 2);
    EXPECT_EQ(recs[0].cmd, 0x52);
    EXPECT_EQ(recs[0].data_idx, 128);
    card_read_summary_reset();
}

}  // namespace
