// Win32 side of the loopback sockets, on Winsock 2.2. Sockets are made
// without inheritance (WSA_FLAG_NO_HANDLE_INHERIT, and the handle flag
// cleared for systems that ignore it) and the listener takes its port
// exclusively.
#include "psx_sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
// Gives the same loopback TCP calls on Winsock, with each SOCKET cast to PsxSocket. psx_net_start
// has to succeed before any other call here. A listener is made by new_socket, bound exclusively
// and set non-blocking; psx_socket_wait_readable then tells when psx_tcp_accept has something to
// take. Accepted and connected sockets are blocking, which psx_socket_send_all relies on for its
// time-outs, and the caller closes each one.
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

SOCKET new_socket()
{
    // WSASocketW gives an overlapped socket only when asked, and the send time-out set in
    // psx_socket_send_all needs one.
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s != INVALID_SOCKET) SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

void set_blocking(SOCKET s, bool blocking)
{
    u_long mode = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &mode);
}

} // namespace

extern "C" {

int psx_net_start(void)
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 1 : 0;
}

void psx_net_stop(void) { WSACleanup(); }

PsxSocket psx_tcp_listen_loopback(uint16_t port, int backlog, int* err, int* stage)
{
    auto fail = [&](SOCKET s, int st) {
        // The error is read before closesocket, which can replace the thread's last error.
        if (err) *err = WSAGetLastError();
        if (stage) *stage = st;
        if (s != INVALID_SOCKET) closesocket(s);
        return PSX_SOCKET_INVALID;
    };
    const SOCKET s = new_socket();
    if (s == INVALID_SOCKET) return fail(s, 1);
    const BOOL one = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one) != 0)
        return fail(s, 2);
    const sockaddr_in a = loopback(port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return fail(s, 3);
    if (listen(s, backlog) != 0) return fail(s, 4);
    u_long mode = 1;
    if (ioctlsocket(s, FIONBIO, &mode) != 0) return fail(s, 4);
    if (err) *err = 0;
    if (stage) *stage = 0;
    // INVALID_SOCKET has all bits set, so the same cast would turn it into PSX_SOCKET_INVALID,
    // which is -1.
    return static_cast<PsxSocket>(s);
}

uint16_t psx_socket_local_port(PsxSocket s)
{
    sockaddr_in a{};
    int len = sizeof a;
    // After a listen on port 0 this is how the caller learns which port the system picked.
    if (s == PSX_SOCKET_INVALID || getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

int psx_socket_wait_readable(PsxSocket s, int timeout_ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(s), &set);
    // 1500 ms becomes 1 s and 500000 us; the first argument of select below is ignored by Winsock.
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    const int r = select(0, &set, nullptr, nullptr, &tv);
    if (r == SOCKET_ERROR) {
        const int e = WSAGetLastError();
        return (e == WSAEINTR || e == WSAEWOULDBLOCK) ? 0 : -1;
    }
    return r > 0 ? 1 : 0;
}

PsxSocket psx_tcp_accept(PsxSocket listener)
{
    const SOCKET c = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (c == INVALID_SOCKET) return PSX_SOCKET_INVALID;
    // This handle comes from accept and not from new_socket, so inheritance is cleared here as
    // well.
    SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
    // Winsock hands the listener's non-blocking mode on to the accepted socket. Left so, a send
    // into a full buffer would fail at once with WSAEWOULDBLOCK and psx_socket_send_all would stop
    // short.
    set_blocking(c, true);
    const BOOL one = TRUE;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return static_cast<PsxSocket>(c);
}

PsxSocket psx_tcp_connect_loopback(uint16_t port)
{
    const SOCKET s = new_socket();
    if (s == INVALID_SOCKET) return PSX_SOCKET_INVALID;
    const sockaddr_in a = loopback(port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return PSX_SOCKET_INVALID;
    }
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return static_cast<PsxSocket>(s);
}

int psx_socket_recv(PsxSocket s, void* buffer, size_t size)
{
    // Winsock takes the length as an int, so larger buffers are filled up to 0x7FFFFFFF bytes a
    // call.
    const int want = size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size);
    const int n = recv(static_cast<SOCKET>(s), static_cast<char*>(buffer), want, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

size_t psx_socket_send_all(PsxSocket s, const void* data, size_t size, int piece_timeout_ms,
                           int total_timeout_ms)
{
    const SOCKET sock = static_cast<SOCKET>(s);
    // Winsock wants this option as a DWORD of milliseconds, not as a timeval.
    const DWORD to = DWORD(piece_timeout_ms);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&to), sizeof to);
    const auto* p = static_cast<const char*>(data);
    const ULONGLONG start = GetTickCount64();
    size_t sent = 0;
    while (sent < size && GetTickCount64() - start <= ULONGLONG(total_timeout_ms)) {
        size_t piece = size - sent;
        // If each send takes its whole piece, 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB, with
        // the total time checked before each.
        if (piece > (1u << 20)) piece = 1u << 20;
        const int n = send(sock, p + sent, int(piece), 0);
        if (n <= 0) break;
        sent += size_t(n);
    }
    return sent;
}

void psx_socket_shutdown_send(PsxSocket s)
{
    // Only the sending side ends: psx_socket_recv still works, and the handle still needs
    // psx_socket_close.
    if (s != PSX_SOCKET_INVALID) shutdown(static_cast<SOCKET>(s), SD_SEND);
}

void psx_socket_close(PsxSocket s)
{
    if (s != PSX_SOCKET_INVALID) closesocket(static_cast<SOCKET>(s));
}

} // extern "C"
