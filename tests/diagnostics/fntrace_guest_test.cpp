// The function-entry trace commands on a translated guest: a client arms the
// guest's callee, lets the guest call it three times through a register,
// and reads the calls back while the guest waits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "cg_harness.h"
#include "core/diag_sink.h"
#include "debug_client.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/fntrace.h"
#include "platform/psx_sockets.h"

namespace {

// The guest runs on the test's thread while a client thread talks to the debug server. Two guest
// bytes keep them in step: the client sets 801F0000 once the callee is armed and 801F0001 after
// its last dump.
TEST(FntraceGuest, ArmedCalleeIsTracedAndDumped)
{
    CPUState ctx;
    cg_harness_load(ctx, FNTRACE_GUEST_EXE, true);
    debug_server_set_cpu(&ctx);
    const uint16_t port = psxtest::free_loopback_port();
    debug_server_init(port);
    // Must come before the thread starts: a fatal assertion returns from the test, and destroying
    // a joinable thread would terminate the process.
    ASSERT_EQ(debug_server_is_running(), 1);
    fntrace_clear();

    // Written by the client and read here only after join, so they need no lock.
    std::string word, armed, dump, newest;
    std::thread client([&] {
        const auto ask = [&](const std::string &r) { return psxtest::debug_ask(port, r + "\n"); };
        word = ask(R"({"cmd":"mem_words","addr":"801F0008","count":1})");
        const size_t at = word.find("[\"0x");
        // Skips the bracket and quote, then takes ten characters, 0x and eight digits. Without a
        // match, "0" keeps substr from throwing inside the thread, and the checks below fail
        // instead.
        const std::string callee = at == std::string::npos ? "0" : word.substr(at + 2, 10);
        armed = ask(R"({"cmd":"fntrace_arm","target":")" + callee + "\"}");
        ask(R"({"cmd":"write_ram","addr":"801F0000","val":"1"})");
        const std::string window = R"({"cmd":"fntrace_dump","seq_lo":"0","target_lo":")" + callee +
                                   R"(","target_hi":"0xFFFFFFFF"})";
        // The calls happen on the other thread, so the dump is repeated until it shows three
        // entries, with at most 40 tries.
        for (int i = 0; i < 40; i++) {
            dump = ask(window);
            if (dump.find("\"emitted\":3") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        newest = ask(R"({"cmd":"fntrace_dump","count":1})");
        ask(R"({"cmd":"write_ram","addr":"801F0001","val":"1"})");
    });
    const uint32_t v0 = cg_harness_run_program(ctx);
    client.join();
    debug_server_shutdown();
    // ctx is local to this test, so the global pointer must not outlive it.
    debug_cpu_ptr = nullptr;
    fntrace_arm_clear();

    // The terms are the arguments 3, 2 and 1, each plus 10, giving 36.
    EXPECT_EQ(v0, 13u + 12u + 11u) << "the guest made its three calls";
    EXPECT_NE(armed.find("\"armed\":1}"), std::string::npos) << armed;
    // seq_hi is one past the last entry: three calls are numbered 0 to 2.
    EXPECT_NE(dump.find("\"total\":3,\"available\":3,\"seq_lo\":0,\"seq_hi\":3,"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"armed\":1,"), std::string::npos) << dump;
    // oldest first, each with the argument of its call
    const size_t a3 = dump.find("\"a0\":\"0x00000003\""), a2 = dump.find("\"a0\":\"0x00000002\""),
                 a1 = dump.find("\"a0\":\"0x00000001\"");
    ASSERT_NE(a3, std::string::npos) << dump;
    EXPECT_LT(a3, a2);
    EXPECT_LT(a2, a1);
    EXPECT_NE(dump.find("\"emitted\":3}"), std::string::npos) << dump;
    // no window: the newest call first
    EXPECT_NE(newest.find("\"seq_lo\":0,\"seq_hi\":0,"), std::string::npos) << newest;
    EXPECT_NE(newest.find("\"entries\":[{\"seq\":2,"), std::string::npos) << newest;
    EXPECT_NE(newest.find("\"a0\":\"0x00000001\""), std::string::npos) << newest;
}

}  // namespace
