// The write watch on a guest: a watchpoint on a byte of the guest's word
// store sees that store and the byte store after it, with the storing PC,
// address, old and new value and width, both when the store is translated
// code's and when the interpreter runs it; a store to a page nothing
// watches is not seen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cg_harness.h"
#include "core/diag_sink.h"
#include "debug_client.h"
#include "diagnostics/debug_server.h"
#include "platform/psx_sockets.h"

namespace {

// Serves requests from a thread while the guest is not running (the guest's
// own interrupt checks poll the server while it runs).
struct Poller {
    std::atomic<bool> on{true};
    std::thread t{[this] {
        while (on) {
            debug_server_poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }};
    ~Poller()
    {
        on = false;
        t.join();
    }
};

std::string hex8(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

class WatchGuest : public ::testing::TestWithParam<bool> {};

TEST_P(WatchGuest, WatchpointSeesTheStoresToItsWordWithPcAndValues)
{
    const bool native = GetParam();
    CPUState ctx;
    cg_harness_load(ctx, WATCH_GUEST_EXE, native);
    debug_server_set_cpu(&ctx);
    const uint16_t port = psxtest::free_loopback_port();
    debug_server_init(port);
    ASSERT_EQ(debug_server_is_running(), 1);
    const auto ask = [&](const std::string &r) { return psxtest::debug_ask(port, r + "\n"); };
    std::string watch;
    {
        Poller p;
        ask(R"({"cmd":"wtrace_disarm_all"})");
        watch = ask(R"({"cmd":"watch","addr":"80120041"})");
    }
    const uint32_t v0 = cg_harness_run_program(ctx);
    std::string dump, all;
    {
        Poller p;
        dump = ask(R"({"cmd":"wtrace_dump"})");
        all = ask(R"({"cmd":"wtrace_all_dump","addr_lo":"130000","addr_hi":"131000"})");
        ask(R"({"cmd":"unwatch","addr":"80120041"})");
    }
    debug_server_shutdown();
    debug_cpu_ptr = nullptr;

    EXPECT_EQ(v0, 0x123455CDu) << "the byte store landed after the watched word";
    EXPECT_NE(watch.find("\"slot\":0,\"addr\":\"0x80120041\""), std::string::npos) << watch;
    const std::string pc = hex8(cg_harness_ram_word(0x801F0008u));
    const std::string word = "{\"seq\":0,\"addr\":\"0x00120040\",\"old\":\"0x00000000\",\"new\":\"0x1234ABCD\"";
    const size_t at = dump.find(word);
    ASSERT_NE(at, std::string::npos) << dump;
    const std::string rec = dump.substr(at, dump.find('}', at) - at);
    EXPECT_NE(rec.find("\"pc\":\"" + pc + "\""), std::string::npos) << rec << " pc " << pc;
    EXPECT_NE(rec.find("\"a0\":\"0x00000077\""), std::string::npos) << rec;
    EXPECT_NE(rec.find("\"w\":4,\"dma_ch\":-1"), std::string::npos) << rec;
    const std::string byte = "{\"seq\":1,\"addr\":\"0x00120041\",\"old\":\"0x000000AB\",\"new\":\"0x00000055\"";
    EXPECT_NE(dump.find(byte), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"total\":2,\"available\":2,"), std::string::npos) << dump;
    EXPECT_NE(all.find("\"emitted\":0}"), std::string::npos) << "unwatched page: " << all;
}

INSTANTIATE_TEST_SUITE_P(Paths, WatchGuest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Translated" : "Interpreted"; });

}  // namespace
