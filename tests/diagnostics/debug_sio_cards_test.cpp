// Controller-port and memory-card commands against the real port and real
// card files: byte scripts as a guest driver sends them, then what the
// traces, the transaction log and the card images report. Replies sent a
// piece a line are checked as lines and joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debug_server_fixture.h"
#include "devices/cards/memcard_files.h"
#include "devices/sio/sio_diag.h"
#include "devices/sio/sio_script.h"

namespace {

using namespace siotest;

// Removes the line breaks of a reply sent in pieces, so that a search does not depend on where one
// piece ends and the next begins.
std::string joined(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
    return s;
}
// Counts newline characters, so text after the last one is not counted.
size_t lines(const std::string &s) { return size_t(std::count(s.begin(), s.end(), '\n')); }
// Builds the complete error line with its newline, for comparison with a whole reply.
std::string err(int id, const char *text)
{
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + text + "\"}\n";
}

class DebugSioCards : public psxtest::DebugServerFixture {
protected:
    // The cards and the port are made ready before start() launches the poller, so no command
    // meets them half set up. The result 2 means that both card files were opened.
    void SetUp() override
    {
        cards_ = s_dir->path() / "cards";
        ASSERT_EQ(memcard_init(cards_.string().c_str()), 2);
        sio_init();
        sio_set_legacy_cfg(0);
        i_stat = 0;
        start();
    }
    // The server stops before the cards are taken out, so no command can still be reading them.
    // Null paths leave both slots empty.
    void TearDown() override
    {
        stop();
        memcard_init_slots(nullptr, nullptr);
    }
    std::filesystem::path cards_;
};

// The first byte, 0x81, addresses a card, and that alone must arm the record. The ping-pong of
// asking before and after shows the change.
TEST_F(DebugSioCards, HandoffIsUnarmedUntilTheFirstCardSelect)
{
    EXPECT_EQ(ask(R"({"cmd":"card_handoff","id":1})"), "{\"id\":1,\"ok\":true,\"armed\":0,\"total\":0,\"count\":0,\"entries\":[\n]}\n");
    transact(0, {0x81, 0x53, 0x00});
    const std::string after = joined(ask(R"({"cmd":"card_handoff","id":2,"count":1})"));
    EXPECT_NE(after.find("\"armed\":1,"), std::string::npos) << after;
}

// Two pad polls of five bytes make the newest ten entries. Entries are numbered from 1 up to the
// total, so the oldest of ten has number total - 9.
TEST_F(DebugSioCards, TheByteTraceListsTheNewestBytesOldestFirst)
{
    sio_set_pad_connected(0, 1);
    const std::vector<uint8_t> bytes = {0x01, 0x42, 0x00, 0x00, 0x00, 0x01, 0x42, 0x00, 0x00, 0x00};
    transact(0, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5));
    transact(0, std::vector<uint8_t>(bytes.begin() + 5, bytes.end()));
    const uint32_t total = sio_get_trace(nullptr, nullptr);
    const std::string got = ask(R"({"cmd":"sio_trace","id":3,"count":10})");
    // the opening, ten entries, nine commas, the closing
    EXPECT_EQ(lines(got), 21u) << got;
    const std::string j = joined(got);
    EXPECT_EQ(j.rfind("{\"id\":3,\"ok\":true,\"total\":" + std::to_string(total) + ",\"count\":10,\"entries\":[{\"seq\":" +
                          std::to_string(total - 9) + ",\"tx\":\"0x01\",\"rx\":\"0xFF\",",
                      0),
              0u)
        << j;
    // The search resumes after each match, so the bytes must appear in the order sent and repeated
    // values need separate entries.
    size_t at = 0;
    for (uint8_t b : bytes) {
        char want[24];
        snprintf(want, sizeof want, "\"tx\":\"0x%02X\"", b);
        at = j.find(want, at);
        ASSERT_NE(at, std::string::npos) << "byte " << int(b) << " out of order in " << j;
        at++;
    }
    // the reply of a digital pad, in the receive column
    EXPECT_NE(j.find("\"tx\":\"0x42\",\"rx\":\"0x41\""), std::string::npos) << j;

    // bytes are numbered from 1; a window is clipped at the newest byte
    const std::string w = joined(ask("{\"cmd\":\"sio_trace_window\",\"id\":4,\"seq\":" + std::to_string(total - 5) +
                                     ",\"before\":2,\"after\":100}"));
    // The window runs from total - 7 up to the newest byte: two before, the byte itself and the
    // five after it that exist, eight in all.
    EXPECT_NE(w.find("\"entries\":[{\"seq\":" + std::to_string(total - 7) + ","), std::string::npos) << w;
    EXPECT_NE(w.find("\"emitted\":8}"), std::string::npos) << w;
    // one reaching before the oldest held byte starts there
    const std::string early = joined(ask(R"({"cmd":"sio_trace_window","id":5,"seq":5,"before":8,"after":0})"));
    // Eight before byte 5 would be below number 1, so the window starts at 1 and holds five
    // entries.
    EXPECT_EQ(early.rfind("{\"id\":5,\"ok\":true,\"total\":" + std::to_string(total) +
                              ",\"oldest\":1,\"seq\":5,\"entries\":[{\"seq\":1,",
                          0),
              0u)
        << early;
    EXPECT_NE(early.find("\"emitted\":5}"), std::string::npos) << early;
    EXPECT_EQ(ask(R"({"cmd":"sio_trace_window","id":6})"), err(6, "missing seq"));
    // The pad setting belongs to the port and not to the fixture, so the test undoes it.
    sio_set_pad_connected(0, 0);
}

TEST_F(DebugSioCards, TheInterruptTraceFiltersBySource)
{
    sio_set_pad_connected(1, 1);
    // The ring's total keeps counting, so the difference from this value gives the interrupts of
    // the two transfers alone.
    const uint32_t before = sio_get_irq_ring(nullptr, nullptr);
    transact(0, {0x81, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); // card: 7 acknowledged bytes
    transact(1, {0x01, 0x42, 0x00, 0x00, 0x00});                   // pad on port 2: 4
    const uint32_t total = sio_get_irq_ring(nullptr, nullptr);
    // The last byte of each transfer is not acknowledged: eight card bytes give 7 interrupts and
    // five pad bytes give 4.
    ASSERT_EQ(total - before, 11u);
    const std::string cards = joined(ask(R"({"cmd":"sio_irq_dump","id":7,"count":11,"src":1})"));
    // The filter works inside the window of newest entries: 11 are looked at, and 7 of them come
    // from the card.
    EXPECT_NE(cards.find("\"shown\":11,\"src_filter\":1,"), std::string::npos) << cards;
    EXPECT_NE(cards.find("\"emitted\":7}"), std::string::npos) << cards;
    EXPECT_EQ(cards.find("\"src\":\"pad\""), std::string::npos) << cards;
    const std::string pads = joined(ask(R"({"cmd":"sio_irq_dump","id":8,"count":11,"src":2})"));
    EXPECT_NE(pads.find("\"emitted\":4}"), std::string::npos) << pads;
    EXPECT_EQ(ask(R"({"cmd":"sio_irq_window","id":9})"), err(9, "missing byte_seq"));
    sio_set_pad_connected(1, 0);
}

TEST_F(DebugSioCards, AnOpenTransactionIsListedLiveWithItsBytes)
{
    // The total includes a transaction that is still open, so that one is taken off to get the
    // number already closed.
    const uint32_t closed_before = [] {
        int open = 0;
        const uint32_t t = sio_get_card_txns(nullptr, nullptr, &open);
        return open ? t - 1 : t;
    }();
    select(0);
    send(0, 0x81);
    send(0, 0x53);
    // Asked between the second byte and the deselect, because deselecting would close the
    // transaction and it would no longer be live.
    const std::string got = ask(R"({"cmd":"card_txn_dump","id":10,"count":1,"slot":0})");
    deselect();
    const std::string j = joined(got);
    EXPECT_NE(j.find("\"total_closed\":" + std::to_string(closed_before) + ",\"open\":true,\"slot_filter\":0,"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"live\":true,\"tx\":[\"0x81\",\"0x53\"],\"rx\":[\"0xFF\",\"0x08\"]}"), std::string::npos) << j;
    // its byte arrays go out a byte a line
    EXPECT_NE(got.find("\n\"0x81\"\n,\n\"0x53\"\n],\"rx\":[\n"), std::string::npos) << got;
    // Checked only when nothing was closed earlier, since only then is the live transaction sure
    // to be the sole entry.
    if (closed_before == 0) EXPECT_NE(j.find("\"emitted\":1}"), std::string::npos) << j;
    // the slot filter leaves it out
    EXPECT_NE(joined(ask(R"({"cmd":"card_txn_dump","id":11,"count":1,"slot":1})")).find("\"emitted\":0}"),
              std::string::npos);
}

TEST_F(DebugSioCards, CardStatusAndImageBytesComeFromTheCardFiles)
{
    const std::string status = ask(R"({"cmd":"mc_status","id":12})");
    EXPECT_NE(status.find("\"slot0\":{\"present\":true,\"dirty\":false,\"path\":"), std::string::npos) << status;
    EXPECT_NE(status.find("card1.mcd\",\"magic\":\"MC\",\"magic_hex\":\"4D43\",\"flush_result\":"), std::string::npos)
        << status;

    std::vector<uint8_t> image(kMemcardBytes);
    // The expected bytes are taken straight from the card module, so the command's reply is
    // compared with a separate reading of the same image.
    ASSERT_EQ(memcard_export_raw(1, image.data()), 0);
    // The offset 0x1FF00 is 130816, which leaves 256 bytes of a 131072-byte image, so the
    // requested 1024 is cut to 256.
    const std::string dump = ask(R"({"cmd":"card_buffer_dump","id":13,"slot":1,"offset":"0x1FF00","len":1024})");
    std::string hex;
    char two[3];
    for (uint32_t i = 0x1FF00; i < kMemcardBytes; i++) {
        snprintf(two, sizeof two, "%02x", image[i]);
        hex += two;
    }
    EXPECT_EQ(dump, "{\"id\":13,\"ok\":true,\"slot\":1,\"offset\":130816,\"len\":256,\"hex\":\"" + hex + "\"}\n");

    const struct {
        const char *request, *error;
    } bad[] = {
        {R"({"cmd":"card_buffer_dump","id":14,"slot":2})", "bad slot"},
        {R"({"cmd":"card_buffer_dump","id":14,"offset":-1})", "bad offset"},
        {R"({"cmd":"card_buffer_dump","id":14,"offset":131073})", "bad offset"},
        {R"({"cmd":"card_buffer_dump","id":14,"len":0})", "bad len"},
        {R"({"cmd":"card_buffer_dump","id":14,"offset":131072})", "slot empty or read failed"},
    };
    // An offset of 131072, exactly the end, passes the range check and fails only at the read
    // because no byte is left; 131073 is refused as an offset.
    for (const auto &c : bad) EXPECT_EQ(ask(c.request), err(14, c.error)) << c.request;
    // With both slots emptied, a request without slot or offset falls back to usable defaults and
    // fails at the read.
    memcard_init_slots(nullptr, nullptr);
    EXPECT_EQ(ask(R"({"cmd":"card_buffer_dump","id":15})"), err(15, "slot empty or read failed"));
}

// These commands still check their arguments and keep the shape of their replies, so a client can
// parse them as usual. The count of 100000 is cut to 65536, and giving addr_lo is enough to mark
// the listing as filtered.
TEST_F(DebugSioCards, TracesThisSystemDoesNotKeepAnswerEmpty)
{
    EXPECT_EQ(ask(R"({"cmd":"sio_pc_window","id":16})"), err(16, "missing byte_seq"));
    EXPECT_EQ(joined(ask(R"({"cmd":"sio_pc_window","id":17,"byte_seq":3})")),
              "{\"id\":17,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":3,\"entries\":[],\"emitted\":0}");
    EXPECT_EQ(ask(R"({"cmd":"sio_ctrl_reg_trace","id":18,"count":0})"),
              "{\"id\":18,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[\n]}\n");
    EXPECT_EQ(ask(R"({"cmd":"card_trace_dump","id":19,"count":100000,"addr_lo":"0x100"})"),
              "{\"id\":19,\"ok\":true,\"total\":0,\"count\":65536,\"filtered\":1,\"entries\":[]}\n");
    EXPECT_EQ(ask(R"({"cmd":"card_mgr_trace","id":20})"),
              "{\"id\":20,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[]}\n");
    const std::string pace = ask(R"({"cmd":"pace_state","id":21})");
    EXPECT_NE(pace.find("\"sio_model\":\"cycle_paced\",\"sio_quantum_cycles\":64,"), std::string::npos) << pace;
    EXPECT_NE(pace.find("\"bus_owner\":\"none\""), std::string::npos) << pace;
}

}  // namespace
