// UDP binds on POSIX: a fresh datagram socket on the wildcard address, not
// inherited by children.
#include "platform/psx_sockets.h"

#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {

PsxSocket psx_udp_bind_any(uint16_t port)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) return PSX_SOCKET_INVALID;
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return PSX_SOCKET_INVALID;
    }
    return (PsxSocket)s;
}

int psx_udp_port_bindable(uint16_t port)
{
    const PsxSocket s = psx_udp_bind_any(port);
    if (s == PSX_SOCKET_INVALID) return 0;
    close((int)s);
    return 1;
}

} // extern "C"
