// A client of the inspection server for tests: one request on a fresh
// loopback connection, and everything the server sent until it closed; or
// the same asked while the calling thread polls the server.
#pragma once

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "diagnostics/diag_hooks.h"
#include "platform/psx_sockets.h"

namespace psxtest {

inline std::string debug_ask(uint16_t port, const std::string &text)
{
    const PsxSocket c = psx_tcp_connect_loopback(port);
    if (c == PSX_SOCKET_INVALID) return "<no connection>";
    psx_socket_send_all(c, text.data(), text.size(), 2000, 5000);
    std::string got;
    char buf[65536];
    while (psx_socket_wait_readable(c, 10000) > 0) {
        const int n = psx_socket_recv(c, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    psx_socket_close(c);
    return got;
}

// One request from a helper thread while this thread polls the server: for
// commands that must run where the test holds the GL context.
inline std::string debug_ask_polled(uint16_t port, const std::string &text)
{
    std::string reply;
    std::atomic<bool> done{false};
    std::thread client([&] {
        reply = debug_ask(port, text);
        done = true;
    });
    while (!done) {
        debug_server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    return reply;
}

// A port no socket listens on just now.
inline uint16_t free_loopback_port()
{
    psx_net_start();
    const PsxSocket s = psx_tcp_listen_loopback(0, 1, nullptr, nullptr);
    const uint16_t port = psx_socket_local_port(s);
    psx_socket_close(s);
    psx_net_stop();
    return port;
}

}  // namespace psxtest
