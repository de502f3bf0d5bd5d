// The netplay, rollback, scheduler and lobby interfaces answer as if no
// session ran; callers' offline paths depend on these answers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "state/psx_lobby_client.h"
#include "state/psx_netplay.h"
#include "state/psx_netplay_rb.h"
#include "state/psx_netplay_sched.h"
#include "support/fresh_process.h"

namespace {

// Calls the netplay, rollback, scheduler and lobby functions with no session started and pins each
// answer. Most output arguments are filled with junk beforehand, so a function that returns
// without writing them is caught. The two lobby address cases each run in a fresh process, which
// keeps their changes to the environment away from each other and from the other tests.
TEST(NetplayInterface, SessionAnswersOffline)
{
    EXPECT_EQ(psx_netplay_active(), 0);
    EXPECT_EQ(psx_netplay_is_resimulating(), 0);
    EXPECT_EQ(psx_netplay_start(nullptr), -1);
    EXPECT_EQ(psx_netplay_poll_admit(), 1);
    EXPECT_EQ(psx_netplay_local_slot(), -1);
    EXPECT_EQ(psx_netplay_local_port(), -1);
    EXPECT_EQ(psx_netplay_input_delay(), 2);
    EXPECT_EQ(psx_netplay_running_liveness_timeout_ms(), 1500u);
    EXPECT_STREQ(psx_netplay_transport_name(), "none");
    EXPECT_EQ(psx_netplay_is_host(), 0);
    EXPECT_EQ(psx_netplay_request_save(1), 0);

    uint16_t buttons = 0;
    EXPECT_EQ(psx_netplay_live_pad_buttons(0, &buttons), 0);
    // Pad bits are active low, so all ones means that nothing is pressed. The value is written
    // although the call returns 0.
    EXPECT_EQ(buttons, 0xFFFFu);
    char text[16] = "junk";
    uint64_t frames = 5, resims = 6;
    EXPECT_EQ(psx_netplay_diag_snapshot(text, sizeof text, &frames, &resims), 0);
    EXPECT_STREQ(text, "off");
    EXPECT_EQ(frames + resims, 0u);
    // The call before left "off" here, which would hide a function that writes nothing.
    strcpy(text, "junk");
    psx_netplay_link_diag(text, sizeof text);
    EXPECT_STREQ(text, "off");
    uint32_t waited = 1, missing = 1;
    // Not even a terminator is stored in a one-byte buffer, but the two counters are still
    // cleared.
    char one[1] = {'x'};
    psx_netplay_admit_wait_info(one, 1, &waited, &missing);
    EXPECT_EQ(one[0], 'x') << "nothing fits in one byte";
    EXPECT_EQ(waited + missing, 0u);
}

TEST(NetplayInterface, RollbackAndSchedulerAnswerOffline)
{
    EXPECT_EQ(psx_netplay_rb_sticky_bb_pc(), 0u);
    uint32_t pc = 7;
    EXPECT_EQ(psx_netplay_rb_recover_null_pc(nullptr, &pc), 0);
    CPUState src{}, dst{};
    // The copy keeps the registers and zeroes the pc, so machines that differ only in their pc
    // give the same copy.
    src.pc = 0x80010000u;
    src.gpr[5] = 55;
    psx_netplay_rb_cpu_for_present_digest(&dst, &src);
    EXPECT_EQ(dst.gpr[5], 55u);
    EXPECT_EQ(dst.pc, 0u);
    EXPECT_EQ(psx_netplay_rb_active(), 0);
    EXPECT_EQ(psx_netplay_rb_is_resimulating(), 0);

    EXPECT_EQ(np_sched_wire_for_sim(1234), 1234u);
    EXPECT_EQ(np_sched_real_delay_enabled(), 1);
    const char* reason = nullptr;
    EXPECT_EQ(np_sched_on_remote_miss(3, &reason), 1);
    EXPECT_STREQ(reason, "stub");
    EXPECT_STREQ(np_sched_admit_stall_tag(), "");
    EXPECT_EQ(np_sched_pre_admit(3), 0);
}

TEST(NetplayInterface, LobbyIsAbsent)
{
    EXPECT_STREQ(psx_lobby_game_version(), "0.1.0");
    EXPECT_EQ(psx_lobby_spectator_slot_base(), 64);
    // Seats run from 0 to 7.
    EXPECT_EQ(psx_lobby_seat_valid(7), 1);
    EXPECT_EQ(psx_lobby_seat_valid(8), 0);
    EXPECT_EQ(psx_lobby_seat_valid(-1), 0);
    // Nine bytes are exactly "openbios" and its terminator. The later call passes a size of 8 and
    // has to fail, not cut the name.
    char bios[9], note[4] = "abc";
    uint32_t crc = 9;
    EXPECT_EQ(psx_lobby_settle_session_bios(bios, sizeof bios, &crc, note, sizeof note), 0);
    EXPECT_STREQ(bios, "openbios");
    EXPECT_EQ(crc, 0u);
    EXPECT_STREQ(note, "");
    EXPECT_EQ(psx_lobby_settle_session_bios(bios, 8, &crc, note, sizeof note), -1);
    char msg[64];
    // A failing call still fills in a message for the player.
    EXPECT_EQ(psx_lobby_replay_room("r", msg, sizeof msg), -1);
    EXPECT_STREQ(msg, "this build has no lobby client");
    EXPECT_EQ(psx_lobby_connect("ws://x"), -1);
    EXPECT_EQ(psx_lobby_connected(), 0);
    const PsxLobbyMatchCaps caps = psx_lobby_match_caps();
    const PsxLobbyMatchCaps zero{};
    EXPECT_EQ(memcmp(&caps, &zero, sizeof caps), 0);
}

TEST(NetplayInterface, LobbyUrlComesFromTheEnvironmentWhenSet)
{
    EXPECT_IN_FRESH_PROCESS({
        unsetenv("PSX_NET_LOBBY_URL");
        const std::string builtin = psx_lobby_default_url();
        EXPECT_EQ(builtin.rfind("ws://", 0), 0u) << builtin;
        EXPECT_NE(builtin.find(":8765"), std::string::npos) << builtin;
    });
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_NET_LOBBY_URL", "ws://example.invalid:1/x", 1);
        EXPECT_STREQ(psx_lobby_default_url(), "ws://example.invalid:1/x");
    });
}

} // namespace
