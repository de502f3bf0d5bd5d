// The inspection server on the whole program: the demo runs from a title of
// two discs, and at two frames the frame hook starts the server and holds
// the machine while a client asks its drive, disc, DMA, interrupt and timer
// commands (each command runs on the emulation thread, as the machine's own
// polls run them). One run per process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "debug_client.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_hooks.h"
#include "devices/cdrom/cdrom.h"
#include "host/frame/mod_frame_hooks.h"
#include "host/menu/menu_host.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/startup.h"
#include "platform/psx_sockets.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFirstAsk = 200;
constexpr int kSecondAsk = 350; // past the lid's two seconds

const std::vector<std::string> kFirst = {
    R"({"cmd":"cdrom_state"})",
    R"({"cmd":"cdrom_trace_dump","count":0})",
    R"({"cmd":"cdrom_command_history","count":3})",
    R"({"cmd":"cdrom_sector_history","lba":"10","count":1})",
    R"({"cmd":"cdrom_sector_history","lba":10,"count":1})",
    R"({"cmd":"cdrom_sector_dump","len":8})",
    R"({"cmd":"dma_cdrom_history","count":1})",
    R"({"cmd":"dma_cdrom_history","count":1,"newest":1})",
    R"({"cmd":"cd_read_log","tail":2})",
    R"({"cmd":"dma_state"})",
    R"({"cmd":"disc_select"})",
    R"({"cmd":"disc_select","n":5})",
    R"({"cmd":"evcb_snapshot"})",
    R"({"cmd":"vblank_rate"})",
    R"({"cmd":"timers_state"})",
    R"({"cmd":"irq_exc_stats"})",
    R"({"cmd":"irqctx_ring","count":2})",
    R"({"cmd":"dma_trace_dump","count":2})",
    R"({"cmd":"cd_reinsert"})",
};
const std::vector<std::string> kSecond = {
    R"({"cmd":"cdrom_state"})",
    R"({"cmd":"disc_select","n":2})",
    R"({"cmd":"disc_tray_log"})",
    R"({"cmd":"resident_status"})",
    R"({"cmd":"resident_events","count":0})",
    R"({"cmd":"turbo_loads","n":1})",
    R"({"cmd":"turbo_loads","n":7})",
    R"({"cmd":"load_transitions","count":4})",
};

uint16_t s_port;
int s_frame;
std::string s_settings;
std::vector<std::string> s_first, s_second;

// Starts the server when needed and serves the requests, polling as the
// machine would, until the client has its replies.
std::vector<std::string> serve(const std::vector<std::string>& requests)
{
    if (!debug_server_is_running()) debug_server_init(s_port);
    std::vector<std::string> replies;
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (const std::string& r : requests) replies.push_back(psxtest::debug_ask(s_port, r + "\n"));
        done = true;
    });
    while (!done) {
        debug_server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    return replies;
}

void hook()
{
    ++s_frame;
    // the settings beside this test program are not ours to write: a disc
    // change is remembered in the scratch folder's
    if (s_frame == 1) menu_host_register_disc_hook(cdrom_disc_selected(), DEMO_DISC1, s_settings.c_str());
    if (s_frame == kFirstAsk) s_first = serve(kFirst);
    if (s_frame == kSecondAsk) {
        s_second = serve(kSecond);
        debug_server_shutdown();
    }
}

uint64_t number(const std::string& text, const std::string& key, size_t from = 0)
{
    const size_t at = text.find("\"" + key + "\":", from);
    if (at == std::string::npos) return ~0ull;
    return std::strtoull(text.c_str() + at + key.size() + 3, nullptr, 10);
}

std::vector<uint64_t> seqs(const std::string& text)
{
    std::vector<uint64_t> out;
    const std::regex re("\\{\"seq\":([0-9]+),");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoull((*it)[1]));
    return out;
}

#define HAS(reply, text) EXPECT_NE((reply).find(text), std::string::npos) << (reply)

TEST(DiscCommandsDemo, AnswerOnTheRunningMachine)
{
    psxtest::TempDir dir("dbgdemo");
    std::ofstream(dir / "game.toml") << "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" DEMO_EXE
                                        "\"\ndiscs = [\"" DEMO_DISC1 "\", \"" DEMO_DISC2 "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n";
    s_settings = dir.str("settings.toml");
    s_port = psxtest::free_loopback_port();
    mod_register_frame_hook(hook);
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    std::vector<std::string> args = {DEMO_PROGRAM, "--headless", "--game", dir.str("game.toml"), "--memcard-dir",
                                     dir.str()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    psx_register_bundled_bios();
    const int code = host_main(int(args.size()), argv.data());
    EXPECT_EQ(chdir(here), 0);
    free(here);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(s_first.size(), kFirst.size()) << "the first questions were asked";
    ASSERT_EQ(s_second.size(), kSecond.size()) << "the second questions were asked";

    // the drive, its records and DMA channel 3 after the BIOS booted the disc
    const std::vector<std::string>& a = s_first;
    HAS(a[0], "\"has_disc\":1,");
    HAS(a[0], "\"read_hold_cycles\":0,\"read_hold_events\":0,");
    const uint64_t trace_total = number(a[1], "total");
    ASSERT_GT(trace_total, 1u) << a[1];
    EXPECT_EQ(seqs(a[1]), std::vector<uint64_t>{trace_total - 1}) << "count 0 lists the newest: " << a[1];
    const std::vector<uint64_t> cmds = seqs(a[2]);
    ASSERT_EQ(cmds.size(), 3u) << a[2];
    EXPECT_GT(cmds[0], cmds[1]) << "newest first";
    EXPECT_GT(cmds[1], cmds[2]);
    HAS(a[2], "\"kind\":\"exec\"");
    // a quoted number is hexadecimal: the volume descriptor's sector 16
    HAS(a[3], "\"lba\":16,");
    EXPECT_EQ(a[4].find("\"lba\":16,"), std::string::npos) << a[4];
    HAS(a[5], "\"len\":8,\"hex\":\"");
    EXPECT_TRUE(std::regex_search(a[5], std::regex("\"hex\":\"[0-9a-f]{16}\"\\}"))) << a[5];
    const uint64_t dma_total = number(a[6], "total");
    ASSERT_GT(dma_total, 1u) << a[6];
    EXPECT_EQ(seqs(a[6]), std::vector<uint64_t>{0}) << "without newest the oldest held transfer: " << a[6];
    EXPECT_EQ(seqs(a[7]), std::vector<uint64_t>{dma_total - 1}) << a[7];
    HAS(a[7], "\"completed\":1");
    HAS(a[8], "\"count\":2,\"entries\":[\n{\"lba\":");
    HAS(a[9], "{\"ch\":3,\"madr\":\"0x");
    HAS(a[10], std::string("\"count\":2,\"selected\":1,\"discs\":[\"") + DEMO_DISC1 + "\",\"" + DEMO_DISC2 +
                   "\"],\"has_disc\":1,\"sectors\":");
    HAS(a[11], "\"ok\":false,\"count\":2,\"selected\":1,");
    // the demo's VBlank event in the kernel's table
    HAS(a[12], "\"tag\":\"entry\",\"evcb_base\":\"0x");
    HAS(a[12], "\"class\":\"0xF2000003\"");
    EXPECT_GT(number(a[12], "entry_count"), 0u) << a[12];
    HAS(a[13], "\"video_standard\":\"NTSC\",\"vblank_cycles\":564480,\"hblank_cycles\":2146,\"lines_per_frame\":263,");
    EXPECT_GT(number(a[13], "delivered"), 100u) << a[13];
    HAS(a[14], "{\"ch\":2,");
    EXPECT_GT(number(a[15], "deliveries"), 100u) << a[15];
    EXPECT_GT(number(a[15], "n", a[15].find("\"vblank\":")), 100u) << a[15];
    HAS(a[16], "\"emitted\":2");
    HAS(a[17], "\"emitted\":2");
    HAS(a[18], "\"ok\":true,\"has_disc\":0}");

    // the lid closed again; the second disc goes in through the tray
    const std::vector<std::string>& b = s_second;
    HAS(b[0], "\"has_disc\":1,");
    HAS(b[1], "\"ok\":true,\"count\":2,\"selected\":2,");
    HAS(b[2], "\"total\":3,\"events\":[{\"seq\":0,");
    HAS(b[2], "\"origin\":\"debug_select\",\"requested\":5,\"from\":1,\"to\":1,\"result\":\"out_of_range\"");
    HAS(b[2], "\"origin\":\"debug_reinsert\",\"requested\":0,\"from\":1,\"to\":1,\"result\":\"ok\"");
    HAS(b[2], "\"origin\":\"debug_select\",\"requested\":2,\"from\":1,\"to\":2,\"result\":\"ok\"");
    // the resident cache's table, registered by its owner
    HAS(b[3], "\"ok\":true,\"packs\":[");
    HAS(b[4], "\"ok\":false,\"error\":\"count must be positive\"");
    HAS(b[5], "\"enabled\":1,");
    HAS(b[6], "\"enabled\":1,");
    HAS(b[7], "\"edges\":[");
    EXPECT_NE(psxtest::read_text_file(dir / "settings.toml").find("selected = 2"), std::string::npos);
}

}  // namespace
