// UDP port checks against a port this test holds, and endpoint texts.
#include <gtest/gtest.h>

#include "launcher/launcher_udp_port.h"
#include "platform/psx_sockets.h"

namespace {

// Tests the port checks with real sockets on the machine running them, so other programs can
// affect which ports are free; the expectations are therefore ranges where the exact port cannot
// be known. The endpoint tests further down work on text alone.
TEST(LauncherUdpPort, HeldPortIsBusyAndTheSearchMovesOn)
{
    lng_net_startup();
    // hold a port of the system's choosing, then a neighbour if it is free
    const PsxSocket held = psx_udp_bind_any(0);
    // Everything below compares against this port, so the test stops if none could be held.
    ASSERT_NE(held, PSX_SOCKET_INVALID);
    const int port = psx_socket_local_port(held);
    ASSERT_GT(port, 0);
    EXPECT_EQ(launcher_udp_port_available(port), 0);
    // The count includes the starting port: 4 covers port to port + 3. The first is held, so the
    // answer must lie above it, and a count of 1 leaves nothing to find.
    const int next = launcher_udp_find_free_port(port, 4);
    EXPECT_GT(next, port);
    EXPECT_LE(next, port + 3);
    EXPECT_EQ(launcher_udp_find_free_port(port, 1), -1);
    psx_socket_close(held);
    EXPECT_EQ(launcher_udp_port_available(port), 1);

    // Numbers outside 1 to 65535 are reported as not available.
    for (int bad : {0, -1, 65536}) EXPECT_EQ(launcher_udp_port_available(bad), 0) << bad;
    // never past 65535, whatever the count
    const int top = launcher_udp_find_free_port(65535, 32);
    EXPECT_TRUE(top == 65535 || top == -1);
}

TEST(LauncherUdpPort, GuestBindTakesTheFirstFreeGuestPort)
{
    char buf[32];
    ASSERT_EQ(launcher_udp_prepare_guest_bind(buf, sizeof buf), 0);
    int port = 0;
    ASSERT_EQ(sscanf(buf, "0.0.0.0:%d", &port), 1);
    // The range holds 32 ports; which one is taken depends on what is in use.
    EXPECT_GE(port, 7778);
    EXPECT_LE(port, 7809);
    EXPECT_EQ(launcher_udp_prepare_guest_bind(buf, 15), -1);
    EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 32), -1);
}

TEST(LauncherEndpoint, PortIsReadAndRewrittenAfterTheLastColon)
{
    // 7777 is the fallback for a missing, zero or too large port and for null. Digits are read up
    // to the first other character, so "123abc" gives 123.
    struct Read {
        const char* text;
        int want;
    } reads[] = {{"10.0.0.2:70000", 7777}, {"[::1]:8000", 8000}, {"lanbox", 7777}, {"h:", 7777},
                 {"h:0", 7777},           {"h:123abc", 123},    {"", 7777},       {nullptr, 7777}};
    for (const Read& r : reads) EXPECT_EQ(launcher_endpoint_port(r.text), r.want) << (r.text ? r.text : "(null)");

    struct Write {
        const char* before;
        int port;
        const char* after;
    } writes[] = {{":7777", 7790, "0.0.0.0:7790"}, {"192.168.1.4:7777", 7790, "192.168.1.4:7790"},
                  {"lanbox", 9000, "lanbox:9000"}};
    for (const Write& w : writes) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s", w.before);
        EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, w.port), 0) << w.before;
        EXPECT_STREQ(buf, w.after);
    }
    // "abcdef:7777" needs 12 bytes with its null, more than the 8 here, so the call fails instead
    // of cutting the port short.
    char tiny[8] = "abcdef";
    EXPECT_EQ(launcher_endpoint_set_port(tiny, sizeof tiny, 7777), -1);
    EXPECT_EQ(launcher_endpoint_set_port(tiny, 3, 7777), -1);
    EXPECT_EQ(launcher_endpoint_set_port(tiny, sizeof tiny, 0), -1);
}

} // namespace
