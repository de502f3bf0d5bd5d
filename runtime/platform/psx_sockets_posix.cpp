// POSIX side of the loopback sockets. SO_REUSEADDR lets the port be taken
// again while old connections linger in TIME_WAIT; Linux still refuses a
// second socket on a port that one is listening on, which is the exclusive
// use the Win32 side asks for by name.
#include "psx_sockets.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <arpa/inet.h>

namespace {

// Opens loopback TCP sockets and moves bytes over them, each socket being its file descriptor
// widened to PsxSocket. A server goes from psx_tcp_listen_loopback through
// psx_socket_wait_readable to psx_tcp_accept, and both ends then receive and send on blocking
// sockets until the caller closes them. Calls share no state, and send deadlines use the monotonic
// clock, so a change of system time does not move them.
int64_t now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

extern "C" {

int psx_net_start(void) { return 1; }
void psx_net_stop(void) {}

PsxSocket psx_tcp_listen_loopback(uint16_t port, int backlog, int* err, int* stage)
{
    auto fail = [&](int fd, int st) {
        // errno is copied before close, which may overwrite it.
        if (err) *err = errno;
        if (stage) *stage = st;
        if (fd >= 0) close(fd);
        return PSX_SOCKET_INVALID;
    };
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(-1, 1);
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return fail(fd, 2);
    const sockaddr_in a = loopback(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return fail(fd, 3);
    if (listen(fd, backlog) != 0) return fail(fd, 4);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(fd, 4);
    if (err) *err = 0;
    if (stage) *stage = 0;
    return fd;
}

uint16_t psx_socket_local_port(PsxSocket s)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (s < 0 || getsockname(int(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

int psx_socket_wait_readable(PsxSocket s, int timeout_ms)
{
    pollfd p{int(s), POLLIN, 0};
    const int r = poll(&p, 1, timeout_ms);
    // A signal ends the wait early and looks like a time-out, so 0 does not prove that timeout_ms
    // has passed.
    if (r < 0) return errno == EINTR ? 0 : -1;
    return r > 0 ? 1 : 0;
}

PsxSocket psx_tcp_accept(PsxSocket listener)
{
    // On Linux the new descriptor does not take over the listener's O_NONBLOCK, so it blocks.
    const int fd = accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return PSX_SOCKET_INVALID;
    const int one = 1;
    // Without Nagle's delay small messages leave at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

PsxSocket psx_tcp_connect_loopback(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return PSX_SOCKET_INVALID;
    const sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return PSX_SOCKET_INVALID;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int psx_socket_recv(PsxSocket s, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = recv(int(s), buffer, size, 0);
        if (n >= 0) return int(n);
        if (errno != EINTR) return -1;
    }
}

size_t psx_socket_send_all(PsxSocket s, const void* data, size_t size, int piece_timeout_ms,
                           int total_timeout_ms)
{
    // Split into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
    const timeval tv{piece_timeout_ms / 1000, (piece_timeout_ms % 1000) * 1000};
    setsockopt(int(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const auto* p = static_cast<const char*>(data);
    const int64_t start = now_ms();
    size_t sent = 0;
    // The total is checked before each piece, so a piece begun in time may still run for its own
    // time-out.
    while (sent < size && now_ms() - start <= total_timeout_ms) {
        size_t piece = size - sent;
        if (piece > (1u << 20)) piece = 1u << 20;
        // With MSG_NOSIGNAL a peer that has gone gives an error here, where SIGPIPE would by
        // default end the process.
        const ssize_t n = send(int(s), p + sent, piece, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A piece that times out with nothing taken returns -1 and ends the loop; the caller sees
        // a result below size.
        if (n <= 0) break;
        sent += size_t(n);
    }
    return sent;
}

void psx_socket_shutdown_send(PsxSocket s)
{
    if (s >= 0) shutdown(int(s), SHUT_WR);
}

void psx_socket_close(PsxSocket s)
{
    if (s >= 0) close(int(s));
}

} // extern "C"
