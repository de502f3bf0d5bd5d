// TCP sockets on the loopback interface, for the inspection server and its
// clients: a listening socket bound to 127.0.0.1 only and not inherited by
// child processes, waiting with a time-out, accepting, and whole sends with
// a deadline. Errors are the OS's own codes (errno or WSAGetLastError).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t PsxSocket;
#define PSX_SOCKET_INVALID ((PsxSocket)-1)

// Starts and stops the socket library (Winsock); counted, so each start
// needs one stop. 1 on success.
int psx_net_start(void);
void psx_net_stop(void);

// A non-blocking listening socket on 127.0.0.1:port (port 0: any free
// port) that no other socket can share. On failure returns
// PSX_SOCKET_INVALID with *err the OS error and *stage 1 for the socket
// itself, 2 for the exclusive-use option, 3 for bind, 4 for the rest.
PsxSocket psx_tcp_listen_loopback(uint16_t port, int backlog, int* err, int* stage);
// The local port a socket is bound to, or 0.
uint16_t psx_socket_local_port(PsxSocket s);
// 1 when s has data (or a connection) to take, 0 after timeout_ms, -1 on
// an error other than an interruption.
int psx_socket_wait_readable(PsxSocket s, int timeout_ms);
// Takes one pending connection as a blocking socket; PSX_SOCKET_INVALID
// when none is waiting or on error.
PsxSocket psx_tcp_accept(PsxSocket listener);
// A blocking connection to 127.0.0.1:port, or PSX_SOCKET_INVALID.
PsxSocket psx_tcp_connect_loopback(uint16_t port);
// Bytes received (at most size), 0 when the peer closed, -1 on error.
int psx_socket_recv(PsxSocket s, void* buffer, size_t size);
// Sends all of data in pieces of at most 1 MiB, each piece waiting at most
// piece_timeout_ms, until done or total_timeout_ms passed. Bytes sent.
size_t psx_socket_send_all(PsxSocket s, const void* data, size_t size, int piece_timeout_ms,
                           int total_timeout_ms);
// Ends sending (the peer reads end of stream once the data is taken).
void psx_socket_shutdown_send(PsxSocket s);
void psx_socket_close(PsxSocket s);

// UDP: 1 when a datagram socket can be bound to 0.0.0.0:port right now (it
// is closed again at once); 0 when the bind or the socket fails.
int psx_udp_port_bindable(uint16_t port);
// Holds 0.0.0.0:port bound (the exclusive-use option on Windows) until
// closed; PSX_SOCKET_INVALID when it cannot be bound.
PsxSocket psx_udp_bind_any(uint16_t port);

#ifdef __cplusplus
}
#endif
