// Which local UDP ports can be bound (each test binds a fresh socket to
// 0.0.0.0 and closes it), and the port part of "address:port" endpoints.
#pragma once
#include <stddef.h>

constexpr int kLauncherDefaultPort = 7777;

void lng_net_startup(void);
int launcher_udp_port_available(int port);
// The first bindable port from `first` (7777 when out of 1..65535) over
// `count` ports (32 when below 1), never past 65535; -1 when none.
int launcher_udp_find_free_port(int first, int count);
// "0.0.0.0:<port>" with the first bindable port of 7778..7809; 0, or -1.
int launcher_udp_prepare_guest_bind(char* buffer, size_t size);
// The port after the last ':' when in 1..65535, else 7777.
int launcher_endpoint_port(const char* endpoint);
// host + ":" + port (host: the text before the last ':', cut to 63
// characters, "0.0.0.0" when empty); 0, or -1.
int launcher_endpoint_set_port(char* endpoint, size_t size, int port);
