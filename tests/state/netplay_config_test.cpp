// The netplay configuration and the code around the absent transport, by
// table: environment overrides, pad normalisation, BIOS settlement and its
// texts, exit and start-failure texts, the transport decision and the
// seat mapping.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "state/netplay_bios_settle.h"
#include "state/netplay_exit_reason.h"
#include "state/netplay_ice_hub.h"
#include "state/psx_netplay_config.h"
#include "state/state_neighbours.h"
#include "support/switches.h"

namespace {

// Feeds tables of inputs to netplay's configuration, BIOS, text, transport and seat functions and
// compares what comes back. Each loop names its row in the failure message, so a wrong result
// leads straight to its case. Only the environment cases touch shared state, the switches and the
// neighbour table, and their fixture puts both back afterwards. A switch used in those cases has
// to be in this list too, or its value would leak into the tests that run later.
const char* const kNetSwitches[] = {
    "PSX_NETPLAY",    "PSX_NET_SLOT",       "PSX_NET_HOST_SPECTATES", "PSX_NET_SLOTS",      "PSX_NET_INPUT_PLAYER",
    "PSX_NET_DELAY",  "PSX_NET_PREDICTION", "PSX_NET_FORCE_TURN",     "PSX_NET_TRANSPORT",  "PSX_NET_MODE",
    "PSX_NET_GUEST_MEMCARD", "PSX_NET_SESSION_ID", "PSX_NET_BIND",    "PSX_NET_PEER",
};

struct NetEnv : ::testing::Test {
    void TearDown() override
    {
        for (const char* n : kNetSwitches) psxtest::set_switch(n, nullptr);
        // The mode cases install a row that lives on the test's stack and answers 1 for rollback,
        // so the table is reset before another test can meet it.
        psx_state_neighbours_reset();
    }
};

TEST_F(NetEnv, DefaultsThenTheEnvironment)
{
    PsxNetplayConfig c;
    // Garbage first: a field that the defaults leave out then reads 0xABABABAB instead of a lucky
    // zero.
    memset(&c, 0xAB, sizeof c);
    psx_netplay_config_defaults(&c);
    EXPECT_EQ(c.enabled, 0);
    EXPECT_EQ(c.slot_count, 2);
    EXPECT_EQ(c.input_player, -1);
    EXPECT_EQ(c.input_delay, 2);
    EXPECT_EQ(c.prediction, 4);
    EXPECT_EQ(c.session_id, 1u);
    EXPECT_STREQ(c.bind, "0.0.0.0:7777");
    EXPECT_STREQ(c.peer, "");
    psx_netplay_apply_env(&c);
    EXPECT_EQ(c.enabled, 0) << "nothing set: nothing changes";

    // Longer than the bind field holds, to show that the text is cut and still terminated.
    const std::string long_bind(80, '9');
    // The member pointer lets one loop check a different field in each row. Flags take words as
    // well as digits, so "yes" and "on" give 1. Transport names are matched by exact case: "ICE"
    // gives 1, "Ice" stays at 0. An empty PSX_NET_PREDICTION keeps the default of 4.
    const struct {
        const char* name;
        const char* value;
        int PsxNetplayConfig::*field;
        int want;
    } ints[] = {
        {"PSX_NETPLAY", "1", &PsxNetplayConfig::enabled, 1},
        {"PSX_NETPLAY", "0", &PsxNetplayConfig::enabled, 0},
        {"PSX_NET_SLOT", "3", &PsxNetplayConfig::local_slot, 3},
        {"PSX_NET_HOST_SPECTATES", "yes", &PsxNetplayConfig::host_spectates, 1},
        {"PSX_NET_HOST_SPECTATES", "0", &PsxNetplayConfig::host_spectates, 0},
        {"PSX_NET_SLOTS", "40", &PsxNetplayConfig::slot_count, 40}, // not range-limited here
        {"PSX_NET_INPUT_PLAYER", "-2", &PsxNetplayConfig::input_player, -2},
        {"PSX_NET_DELAY", "7", &PsxNetplayConfig::input_delay, 7},
        {"PSX_NET_PREDICTION", "", &PsxNetplayConfig::prediction, 4},
        {"PSX_NET_FORCE_TURN", "on", &PsxNetplayConfig::force_turn, 1},
        {"PSX_NET_TRANSPORT", "ICE", &PsxNetplayConfig::transport, 1},
        {"PSX_NET_TRANSPORT", "lan", &PsxNetplayConfig::transport, 2},
        {"PSX_NET_TRANSPORT", "Ice", &PsxNetplayConfig::transport, 0},
        {"PSX_NET_MODE", "rb", &PsxNetplayConfig::mode, 0}, // the title profile cannot roll back
        {"PSX_NET_GUEST_MEMCARD", "1", &PsxNetplayConfig::guest_memcard, 1},
    };
    // Every row starts from the defaults with one switch set and clears it at the end, so no row
    // sees the value of the row before.
    for (const auto& t : ints) {
        psx_netplay_config_defaults(&c);
        psxtest::set_switch(t.name, t.value);
        psx_netplay_apply_env(&c);
        EXPECT_EQ(c.*t.field, t.want) << t.name << "=" << t.value;
        psxtest::set_switch(t.name, nullptr);
    }

    // "0" leaves a command line's request alone
    psx_netplay_config_defaults(&c);
    // The table's "0" row started from 0 and could not tell writing 0 from writing nothing.
    // Starting from 1 separates the two.
    c.enabled = 1;
    psxtest::set_switch("PSX_NETPLAY", "0");
    psx_netplay_apply_env(&c);
    EXPECT_EQ(c.enabled, 1);

    // Above the signed 32-bit maximum of 2147483647 but within the unsigned range, so a signed
    // parse would fail here.
    psxtest::set_switch("PSX_NET_SESSION_ID", "4000000000");
    psxtest::set_switch("PSX_NET_BIND", long_bind.c_str());
    psxtest::set_switch("PSX_NET_PEER", "10.0.0.2:7000");
    psx_netplay_apply_env(&c);
    EXPECT_EQ(c.session_id, 4000000000u);
    // 80 characters go in and 63 remain, followed by the terminator.
    EXPECT_EQ(std::string(c.bind), std::string(63, '9'));
    EXPECT_STREQ(c.peer, "10.0.0.2:7000");

    // Copying the neutral row keeps its other callbacks filled in. With this one answering 1, "rb"
    // gives mode 1, where the table above got 0.
    PsxStateNeighbours row = *psx_state_neighbours_neutral();
    row.mod_netplay_rollback_supported = [] { return 1; };
    psx_state_neighbours_set(&row);
    for (const auto& m : {std::pair<const char*, int>{"rollback", 1}, {"rb", 1}, {"delay", 0}, {"delay-sync", 0}}) {
        // Starts from the opposite mode so that an ignored switch shows: for "delay" the field
        // holds 1 and must become 0.
        c.mode = 1 - m.second;
        psxtest::set_switch("PSX_NET_MODE", m.first);
        psx_netplay_apply_env(&c);
        EXPECT_EQ(c.mode, m.second) << m.first;
    }
    // Null has to be tolerated; these two calls pass simply by returning.
    psx_netplay_apply_env(nullptr);
    psx_netplay_config_defaults(nullptr);
}

TEST(NetplayPads, NormalisedBeforeTheyAreExchanged)
{
    // Axes rest at 128, and an offset below 24 is pulled back to it: 104 and 152 are 24 away and
    // stay, 105 and 151 are 23 away and become 128. Type 3 has this done to its first axis only,
    // so 110 becomes 128 while the three 140s stay. Type 0, and the types turned into 0, get all
    // four axes centred whatever they held.
    const struct {
        uint8_t type;
        uint8_t axes[4];
        uint8_t want_type;
        uint8_t want[4];
    } cases[] = {
        {3, {110, 140, 140, 140}, 3, {128, 140, 140, 140}}, // NeGcon: steering only
        {1, {110, 140, 140, 140}, 1, {128, 128, 128, 128}},
        {2, {104, 152, 105, 151}, 2, {104, 152, 128, 128}},
        {1, {0, 255, 128, 60}, 1, {0, 255, 128, 60}},
        {0, {1, 2, 3, 4}, 0, {128, 128, 128, 128}},
        {4, {5, 250, 0, 0}, 0, {128, 128, 128, 128}}, // a mouse sample becomes a digital one
        {9, {1, 1, 1, 1}, 0, {128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        PsxNetPad p{0x1234, {c.axes[0], c.axes[1], c.axes[2], c.axes[3]}, c.type, 0};
        psx_netplay_normalize_pad(&p);
        EXPECT_EQ(p.buttons, 0x1234);
        // Must be 1 for every row, also where the type was replaced.
        EXPECT_EQ(p.valid, 1);
        EXPECT_EQ(p.type, c.want_type) << int(c.type);
        EXPECT_EQ(0, memcmp(p.axes, c.want, 4)) << int(c.type) << " " << int(c.axes[0]);
    }
    psx_netplay_normalize_pad(nullptr);
}

TEST(NetplayBios, SettlesOnOneImageOrRefusesWithTheirNames)
{
    // present, openbios, dump, older, crc, prefers
    const NetplayBiosOffer a_dump{1, 1, 1, 0, 0x37157331u, 0};
    const NetplayBiosOffer b_dump{1, 1, 1, 0, 0x37157331u, 0};
    // A dump without OpenBIOS. Both refusal rows need it, because OpenBIOS is the fallback when
    // the dumps do not agree.
    const NetplayBiosOffer other{1, 0, 1, 0, 0xFF3EEB8Cu, 0};
    const NetplayBiosOffer open_only{1, 1, 0, 0, 0, 0};
    // Differs from a_dump only in the older flag, and that alone turns the result with b_dump from
    // 1 into 0.
    const NetplayBiosOffer old_open{1, 1, 1, 1, 0x37157331u, 0};
    const NetplayBiosOffer absent{0, 0, 0, 0, 0, 0};
    const struct {
        const char* what;
        NetplayBiosOffer offers[2];
        // Outcome 1 is a shared dump with its CRC, 0 is OpenBIOS and 2 is a refusal. first and
        // second are indexes into the offers, -1 where no player is to be named. want_crc is an
        // int, so a CRC from 0x80000000 up would be a narrowing error in these braces.
        int want_outcome, want_crc, first, second;
        const char* text;
    } cases[] = {
        {"same dump", {a_dump, b_dump}, 1, 0x37157331, -1, -1, ""},
        {"different dumps, one without OpenBIOS", {a_dump, other}, 2, 0, 0, 1,
         "Players use different BIOS images (SCPH-1001 and SCPH-5500), and not everyone has OpenBIOS. Use the same "
         "BIOS dump."},
        {"one without a dump, both with OpenBIOS", {a_dump, open_only}, 0, 0, -1, -1, ""},
        {"an older client and nobody prefers the dump", {old_open, b_dump}, 0, 0, -1, -1, ""},
        {"a missing player and no OpenBIOS", {absent, other}, 2, 0, 0, -1,
         "A player has no usable BIOS dump for this game (or an older build), and not everyone has OpenBIOS."},
    };
    for (const auto& c : cases) {
        NetplayBiosSettlement r{};
        netplay_bios_settle(&r, c.offers, 2);
        EXPECT_EQ(r.outcome, c.want_outcome) << c.what;
        EXPECT_EQ(r.crc, c.want_crc) << c.what;
        if (r.outcome == 2) {
            EXPECT_EQ(r.first, c.first) << c.what;
            EXPECT_EQ(r.second, c.second) << c.what;
        }
        // Left uninitialised and described for every outcome: without a refusal the function still
        // has to write an empty string.
        char text[256];
        netplay_bios_describe_refusal(&r, c.offers, 2, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.what;
    }
    NetplayBiosSettlement r{};
    netplay_bios_settle(&r, nullptr, 2);
    EXPECT_EQ(r.outcome, 0);

    char t[32];
    netplay_bios_describe_crc(0xD786F0B9u, t, sizeof t);
    EXPECT_STREQ(t, "SCPH-5552");
    // A CRC without a known model name is printed as eight lower-case digits, padded with zeros.
    netplay_bios_describe_crc(0x12AB, t, sizeof t);
    EXPECT_STREQ(t, "BIOS 000012ab");
    netplay_bios_format_crc(0xABCDEF01u, t, sizeof t);
    EXPECT_STREQ(t, "abcdef01");
    // Zero means that there is no CRC, so the text is empty and not "00000000".
    netplay_bios_format_crc(0, t, sizeof t);
    EXPECT_STREQ(t, "");
    EXPECT_STREQ(netplay_bios_token(0), "openbios");
    EXPECT_STREQ(netplay_bios_token(1), "scph1001");
    EXPECT_STREQ(netplay_bios_token(2), "");
}

TEST(NetplayBios, ParsesExactlyEightHexDigits)
{
    // Spaces and tabs may lead, but a newline may not; after the digits, line ends are accepted as
    // well. Seven or nine digits, or a stray letter, give 0, which is the failure value.
    const struct {
        const char* text;
        uint32_t want;
    } cases[] = {
        {" 37157331\n", 0x37157331u}, {"\tfF3eEb8C", 0xFF3EEB8Cu}, {"8d8cb7e4 \r\n\t", 0x8D8CB7E4u},
        {"3715733", 0},               {"371573311", 0},            {"3715733g", 0},
        {"37157331x", 0},             {"\n37157331", 0},           {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(netplay_bios_parse_crc(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(netplay_bios_parse_crc(nullptr), 0u);
}

// Keeps the peer address fixed, as one expected text quotes it. Returning a std::string copies the
// text out of the local buffer and makes EXPECT_EQ compare characters, not pointers.
std::string start_failure(int code, int library, const char* bind, int kind, int err, const char* sys)
{
    char buf[320];
    netplay_start_failure_text(code, library, bind, "peer.example:1", kind, err, sys, buf, sizeof buf);
    return buf;
}

TEST(NetplayTexts, MatchEndsAndStartFailures)
{
    EXPECT_STREQ(netplay_exit_reason_text("netplay_peer_disconnect"),
                 "The match ended: the other player left or stopped responding.");
    EXPECT_STREQ(netplay_exit_reason_text("netplay_admit_stall"),
                 "The match ended: the players' games stopped running in step.");
    // Null, not an empty string, says that this function has no text for the reason.
    EXPECT_EQ(netplay_exit_reason_text("netplay_start_failed"), nullptr);
    EXPECT_EQ(netplay_exit_reason_text(nullptr), nullptr);

    // A missing library decides before anything else, as the last row shows. Code -3 is then split
    // by kind, and kind 1 again by the system error. ":80" has no host and is reported as 0.0.0.0.
    // System text is quoted in the "Input/output error" row, but text with a control byte is left
    // out completely.
    const struct {
        int code, library, kind, err;
        const char *bind, *sys, *want;
    } cases[] = {
        {-3, 1, 1, 10048, "0.0.0.0:7777", "",
         "Netplay could not open UDP port 7777 on 0.0.0.0 (system error 10048). Another program or the operating "
         "system holds that port. Choose another port and start again."},
        {-3, 1, 1, 13, ":80", "", "Netplay could not open UDP port 80 on 0.0.0.0 (system error 13). The operating "
                                  "system does not allow this port. Choose another port and start again."},
        {-3, 1, 1, 99, "10.1.1.1:7777", "",
         "Netplay could not listen on 10.1.1.1 (system error 99). That address is not one of this computer's "
         "addresses. Check the listen address and start again."},
        {-3, 1, 1, 5, "h:1", "Input/output error",
         "Netplay could not open UDP port 1 on h (system error 5: Input/output error)."},
        {-3, 1, 3, 24, "h:1", "bad\x01text", "Netplay could not open a network socket (system error 24)."},
        {-3, 1, 2, 0, "nonsense", "", "Netplay could not start: \"nonsense\" is not an address and a port to listen on."},
        {-3, 1, 4, 0, "h:1", "", "Netplay could not start: the other player's address \"peer.example:1\" could not be used."},
        {-3, 1, 9, 0, "h:1", "", "Netplay could not start its connection on h:1."},
        {-4, 1, 0, 0, "h:1", "", "Netplay could not start the online connection."},
        {-7, 1, 0, 0, "h:1", "", "Netplay could not start (code -7)."},
        {-3, 0, 1, 10048, "h:1", "", "This build has no netplay: it was built without the netplay library."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(start_failure(c.code, c.library, c.bind, c.kind, c.err, c.sys), c.want) << c.code << " " << c.kind;

    // A start time of 0 means that no mismatch is being timed, so 5000 is not final. From 1000
    // with a limit of 100, 1099 is one short and 1100 is enough.
    EXPECT_EQ(netplay_boot_mismatch_final(0, 5000, 100), 0);
    EXPECT_EQ(netplay_boot_mismatch_final(1000, 1099, 100), 0);
    EXPECT_EQ(netplay_boot_mismatch_final(1000, 1100, 100), 1);
}

TEST(NetplayIceHub, TransportDecision)
{
    const struct {
        // f holds the function's last six arguments in order. With only the last one set,
        // transports 0, 1 and 2 give 0, 1 and 0. Setting the first as well turns transport 0 into
        // 2 and transport 2 into -1.
        int transport, f[6], want;
    } cases[] = {
        {0, {1, 0, 0, 0, 0, 1}, 2}, {2, {1, 0, 0, 0, 0, 1}, -1}, {1, {1, 0, 0, 0, 0, 0}, -1},
        {1, {0, 1, 0, 0, 0, 1}, 0}, {2, {0, 0, 0, 0, 0, 1}, 0},  {1, {0, 0, 1, 0, 1, 1}, 0},
        {1, {0, 0, 0, 1, 0, 1}, -1}, {1, {0, 0, 0, 0, 0, 1}, 1}, {0, {0, 0, 0, 0, 0, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(psx_transport_decide(c.transport, c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]), c.want)
            << c.transport << " " << c.f[0] << c.f[1] << c.f[2] << c.f[3] << c.f[4] << c.f[5];
}

TEST(NetplayIceHub, SeatsMapToSessionSlots)
{
    // The position in this table is the session slot, so id 11 stands for slot 3.
    const int32_t ids[4] = {100, 7, 9, 11};
    const struct {
        const char* what;
        int use_ids, slots, offset;
        // Only four entries exist, yet one row claims nine connections: the count has to be
        // refused before the list is read.
        int32_t conns[4];
        int count;
        int want_error;
        // One slot for each connection, in connection order: ids 11, 7, 9 give 3, 1, 2. Slot 0 is
        // never handed out, so a full session has one connection fewer than slots.
        int32_t want_slots[4];
    } cases[] = {
        {"by id", 1, 4, 0, {11, 7, 9}, 3, 0, {3, 1, 2}},
        {"by seat + 1", 0, 3, 1, {1, 0}, 2, 0, {2, 1}},
        {"by seat", 0, 3, 0, {2, 1}, 2, 0, {2, 1}},
        {"unknown id", 1, 4, 0, {11, 8, 9}, 3, 2, {}},
        {"same seat twice", 1, 4, 0, {7, 7, 9}, 3, 3, {}},
        {"a slot without a connection", 1, 4, 0, {7, 9}, 2, 4, {}},
        {"seat 0 without an offset ends the list", 0, 3, 0, {0, 1}, 2, 2, {}},
        {"a slot past the count ends the list", 0, 3, 1, {5, 1}, 2, 2, {}},
        {"a negative seat ends the list early", 0, 3, 0, {1, -1}, 2, 2, {}},
        {"too many connections", 0, 3, 0, {1}, 9, 1, {}},
        {"too few slots", 0, 1, 0, {1}, 1, 1, {}},
    };
    for (const auto& c : cases) {
        int32_t out[9] = {};
        // No row expects -1, so an error code that was not written is noticed.
        int error = -1;
        const int r = psx_ice_hub_map_seats(ids, c.use_ids, c.slots, c.offset, c.conns, c.count, out, &error);
        EXPECT_EQ(error, c.want_error) << c.what;
        EXPECT_EQ(r, c.want_error ? -1 : 0) << c.what;
        if (!c.want_error)
            for (int i = 0; i < c.count; ++i) EXPECT_EQ(out[i], c.want_slots[i]) << c.what << " " << i;
    }
    int error = 0;
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 1, 3, 0, ids, 1, nullptr, &error), -1);
    EXPECT_EQ(error, 1);
    for (const auto& e : {std::pair<int, const char*>{0, "ok"}, {1, "bad arguments"},
                          {2, "a connected seat holds no session slot"}, {3, "two connections for one seat"},
                          {4, "a session slot has no connection"}, {5, "unknown"}})
        EXPECT_STREQ(psx_ice_hub_map_error_text(e.first), e.second);
}

} // namespace
