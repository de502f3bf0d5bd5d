// UDP port tests over the platform's sockets, and endpoint text edits.
#include "launcher/launcher_udp_port.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "platform/psx_sockets.h"

namespace {

// Finds bindable local UDP ports and edits endpoint text. The searches walk upward and test each
// candidate with launcher_udp_port_available, which starts the socket layer on demand through the
// flag below; the endpoint functions work on text alone.
bool s_started = false;

} // namespace

void lng_net_startup(void)
{
    // started once for the process: a failure is tried again next time
    if (!s_started) s_started = psx_net_start() != 0;
}

int launcher_udp_port_available(int port)
{
    if (port < 1 || port > 65535) return 0;
    lng_net_startup();
    return psx_udp_port_bindable((uint16_t)port);
}

int launcher_udp_find_free_port(int first, int count)
{
    if (first < 1 || first > 65535) first = kLauncherDefaultPort;
    if (count < 1) count = 32;
    // The second condition ends the walk at the top of the range: first 65530 with count 32 tests
    // six ports, 65530 to 65535, then gives -1.
    for (int i = 0; i < count && first + i <= 65535; ++i)
        if (launcher_udp_port_available(first + i)) return first + i;
    return -1;
}

int launcher_udp_prepare_guest_bind(char* buffer, size_t size)
{
    if (!buffer || size < 16) return -1;
    const int port = launcher_udp_find_free_port(7778, 32);
    if (port < 0) return -1;
    const int n = snprintf(buffer, size, "0.0.0.0:%d", port);
    return n > 0 && (size_t)n < size ? 0 : -1;
}

int launcher_endpoint_port(const char* endpoint)
{
    if (!endpoint || !endpoint[0]) return kLauncherDefaultPort;
    const char* colon = strrchr(endpoint, ':');
    if (!colon || !isdigit((unsigned char)colon[1])) return kLauncherDefaultPort;
    long v = 0;
    for (const char* c = colon + 1; isdigit((unsigned char)*c); ++c) {
        v = v * 10 + (*c - '0');
        // Tested after each digit, so v never passes 655359 and a long run of digits cannot
        // overflow it.
        if (v > 65535) return kLauncherDefaultPort;
    }
    return v >= 1 ? (int)v : kLauncherDefaultPort;
}

int launcher_endpoint_set_port(char* endpoint, size_t size, int port)
{
    if (!endpoint || size < 4 || port < 1 || port > 65535) return -1;
    const char* colon = strrchr(endpoint, ':');
    size_t host_len = colon ? (size_t)(colon - endpoint) : strlen(endpoint);
    if (host_len > 63) host_len = 63;
    char host[64];
    // The host is copied out first because snprintf below writes over the buffer it is read from.
    memcpy(host, endpoint, host_len);
    host[host_len] = 0;
    const int n = snprintf(endpoint, size, "%s:%d", host[0] ? host : "0.0.0.0", port);
    return n > 0 && (size_t)n < size ? 0 : -1;
}
