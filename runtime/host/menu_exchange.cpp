// The in-game menu exchange.
#include "host/menu_exchange.h"

HostMenuExchange& host_menu_exchange()
{
    static HostMenuExchange s_exchange;
    return s_exchange;
}
