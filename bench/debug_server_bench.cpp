// The inspection server's costs: the poll the machine makes every few
// thousand guest events while no server was started (through the row, as
// the core calls it, beside the neutral row's empty hook), and the round
// trip of one request on loopback, answered by the I/O thread alone (ping)
// and by the emulation thread's poll (frame).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/diag_sink.h"
#include "diagnostics/debug_server.h"
#include "host/startup/psx_runtime.h"
#include "platform/psx_sockets.h"

namespace {

double poll_ns(void (*poll)(void))
{
    constexpr int kCalls = 20000000;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) poll();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls);
    }
    return best;
}

double round_trip_us(uint16_t port, const std::string &request)
{
    std::vector<double> us;
    char buf[4096];
    for (int i = 0; i < 400; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const PsxSocket c = psx_tcp_connect_loopback(port);
        if (c == PSX_SOCKET_INVALID) return -1;
        psx_socket_send_all(c, request.data(), request.size(), 2000, 5000);
        size_t got = 0;
        while (psx_socket_wait_readable(c, 5000) > 0) {
            const int n = psx_socket_recv(c, buf, sizeof buf);
            if (n <= 0) break;
            got += size_t(n);
        }
        psx_socket_close(c);
        if (!got) return -1;
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    return us[us.size() / 2];
}

}  // namespace

int main()
{
    psx_runtime_install();
    std::printf("debug_poll_neutral_hook %.2f ns/call\n", poll_ns(psx_diag_hooks_neutral()->debug_server_poll));
    std::printf("debug_poll_not_started %.2f ns/call\n", poll_ns(g_psx_diag->debug_server_poll));

    psx_net_start();
    const PsxSocket probe = psx_tcp_listen_loopback(0, 1, nullptr, nullptr);
    const uint16_t port = psx_socket_local_port(probe);
    psx_socket_close(probe);
    debug_server_init(port);
    if (!debug_server_is_running()) return 1;
    std::atomic<bool> run{true};
    std::thread emulation([&] {
        while (run) {
            debug_server_poll();
            std::this_thread::yield();
        }
    });
    const double ping = round_trip_us(port, "{\"cmd\":\"ping\"}\n");
    const double frame = round_trip_us(port, "{\"cmd\":\"frame\",\"id\":1}\n");
    run = false;
    emulation.join();
    debug_server_shutdown();
    psx_net_stop();
    std::printf("debug_round_trip_ping %.1f us\n", ping);
    std::printf("debug_round_trip_frame %.1f us\n", frame);
    return ping < 0 || frame < 0 ? 1 : 0;
}
