// Netplay configuration defaults.
#include "state/psx_netplay_config.h"

#include <cstring>

extern "C" void psx_netplay_config_defaults(PsxNetplayConfig* config)
{
    if (!config)
        return;
    std::memset(config, 0, sizeof *config);
    config->slot_count = 2;
    config->input_player = -1;
    config->input_delay = 2;
    config->prediction = 4;
    config->session_id = 1;
    std::strcpy(config->bind, "0.0.0.0:7777");
}
