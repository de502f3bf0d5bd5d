// A started inspection server for command tests: the guest bus over a blank
// BIOS ROM in a private folder, the server on a free loopback port with a
// thread that polls it as the machine would, and one request per ask().
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "debug_client.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_server.h"
#include "platform/psx_sockets.h"
#include "psx_memory.h"
#include "support/temp_dir.h"

namespace psxtest {

class DebugServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("dbgcmd");
        const std::string rom = (s_dir->path() / "zero.rom").string();
        std::ofstream(rom, std::ios::binary) << std::string(512 * 1024, '\0');
        memory_init(rom.c_str());
        psx_net_start();
    }
    static void TearDownTestSuite()
    {
        psx_net_stop();
        delete s_dir;
        s_dir = nullptr;
    }
    void start()
    {
        port_ = free_loopback_port();
        debug_server_set_limits(1000, 5000);
        debug_server_init(port_);
        polling_ = true;
        poller_ = std::thread([this] {
            while (polling_) {
                debug_server_poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop()
    {
        polling_ = false;
        if (poller_.joinable()) poller_.join();
        debug_server_shutdown();
    }
    std::string ask(const std::string &request) { return debug_ask(port_, request + "\n"); }

    uint16_t port_ = 0;
    std::atomic<bool> polling_{false};
    std::thread poller_;
    inline static TempDir *s_dir = nullptr;
};

// A request, the texts its reply must hold and those it must not.
struct DebugCase {
    std::string request;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
};

// The server with the commands' output folder in the private folder, empty
// again after each test, and a runner for tables of cases. A fixture that
// prepares more calls these from its own SetUp and TearDown.
class DebugOutServerFixture : public DebugServerFixture {
protected:
    void SetUp() override
    {
        debug_out_set_dir(out_dir());
        start();
    }
    void TearDown() override
    {
        stop();
        debug_out_set_dir({});
        std::error_code ec;
        std::filesystem::remove_all(out_dir(), ec);
    }
    static std::filesystem::path out_dir() { return s_dir->path() / "debug_out"; }
    void run(const std::vector<DebugCase> &cases)
    {
        for (const DebugCase &c : cases) {
            const std::string reply = ask(c.request);
            for (const std::string &h : c.has) EXPECT_NE(reply.find(h), std::string::npos) << c.request << "\n" << reply;
            for (const std::string &l : c.lacks)
                EXPECT_EQ(reply.find(l), std::string::npos) << c.request << "\n" << reply;
        }
    }
};

}  // namespace psxtest
