// UDP binds on Windows: the socket library is started by the caller
// (psx_net_start); exclusive use, so a port another program shares counts
// as busy.
#include "platform/psx_sockets.h"

#include <string.h>
#include <winsock2.h>
#include <ws2tcpip.h>

extern "C" {

PsxSocket psx_udp_bind_any(uint16_t port)
{
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return PSX_SOCKET_INVALID;
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return PSX_SOCKET_INVALID;
    }
    return (PsxSocket)s;
}

int psx_udp_port_bindable(uint16_t port)
{
    const PsxSocket s = psx_udp_bind_any(port);
    if (s == PSX_SOCKET_INVALID) return 0;
    closesocket((SOCKET)s);
    return 1;
}

} // extern "C"
