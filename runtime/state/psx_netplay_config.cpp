// Netplay configuration: defaults, environment overrides, pad normalisation.
#include "state/psx_netplay_config.h"

#include <cstdlib>
#include <cstring>

#include "config/psx_switches.h"
#include "state/state_neighbours.h"

namespace {

// Folds "unset" and "set to empty text" into null, so each override below needs one test and an
// empty variable leaves its field alone.
const char* env_text(PsxSwitchId id)
{
    const char* v = psx_switch_text(id);
    return v && *v ? v : nullptr;
}

// strtol reads the leading decimal number: "3x" gives 3, and text with no number gives 0, which
// does replace the field.
void env_int(PsxSwitchId id, int& field)
{
    if (const char* v = env_text(id))
        field = (int)std::strtol(v, nullptr, 10);
}

// Set and not empty: 1 unless it starts with "0".
void env_flag(PsxSwitchId id, int& field)
{
    if (const char* v = env_text(id))
        field = v[0] != '0' ? 1 : 0;
}

void env_address(PsxSwitchId id, char (&field)[64])
{
    if (const char* v = env_text(id)) {
        // strncpy adds no terminator when the text fills the count, so the last byte is set by
        // hand. An address longer than 63 characters is cut to 63.
        std::strncpy(field, v, sizeof field - 1);
        field[sizeof field - 1] = 0;
    }
}

// The window is 23 steps either side of 128: 105 and 151 count as centred, 104 and 152 do not.
bool near_centre(uint8_t v) { return v >= 105 && v <= 151; }

} // namespace

extern "C" {

void psx_netplay_config_defaults(PsxNetplayConfig* config)
{
    if (!config)
        return;
    // Everything not set below stays 0, which selects the default transport, delay mode and an
    // empty peer.
    std::memset(config, 0, sizeof *config);
    config->slot_count = 2;
    config->input_player = -1;
    config->input_delay = 2;
    config->prediction = 4;
    config->session_id = 1;
    std::strcpy(config->bind, "0.0.0.0:7777");
}

void psx_netplay_apply_env(PsxNetplayConfig* config)
{
    if (!config)
        return;
    // "0" leaves the record as it was: the command line may have asked
    if (const char* v = env_text(PSX_SW_NETPLAY))
        if (v[0] != '0')
            config->enabled = 1;
    env_int(PSX_SW_NET_SLOT, config->local_slot);
    env_flag(PSX_SW_NET_HOST_SPECTATES, config->host_spectates);
    env_int(PSX_SW_NET_SLOTS, config->slot_count);
    env_int(PSX_SW_NET_INPUT_PLAYER, config->input_player);
    env_int(PSX_SW_NET_DELAY, config->input_delay);
    env_int(PSX_SW_NET_PREDICTION, config->prediction);
    env_flag(PSX_SW_NET_FORCE_TURN, config->force_turn);
    if (const char* v = env_text(PSX_SW_NET_TRANSPORT)) {
        if (!std::strcmp(v, "ice") || !std::strcmp(v, "ICE"))
            config->transport = 1;
        else if (!std::strcmp(v, "lan") || !std::strcmp(v, "LAN"))
            config->transport = 2;
    }
    if (const char* v = env_text(PSX_SW_NET_MODE)) {
        if (!std::strcmp(v, "rollback") || !std::strcmp(v, "rb"))
            config->mode = 1;
        else if (!std::strcmp(v, "delay") || !std::strcmp(v, "delay-sync"))
            config->mode = 0;
    }
    // Runs after the mode switch and whether or not that switch was set, so rollback already in
    // the record is also turned back to delay. g_psx_state_nb must be filled in before this call.
    if (!g_psx_state_nb->mod_netplay_rollback_supported())
        config->mode = 0;
    env_flag(PSX_SW_NET_GUEST_MEMCARD, config->guest_memcard);
    if (const char* v = env_text(PSX_SW_NET_SESSION_ID))
        config->session_id = (uint32_t)std::strtoul(v, nullptr, 10);
    env_address(PSX_SW_NET_BIND, config->bind);
    env_address(PSX_SW_NET_PEER, config->peer);
}

void psx_netplay_normalize_pad(PsxNetPad* pad)
{
    if (!pad)
        return;
    pad->valid = 1;
    // Must come before the digital test, so that a type above the known range also gets centred
    // axes.
    if (pad->type > PSX_PAD_TYPE_NEGCON)
        pad->type = PSX_PAD_TYPE_DIGITAL;
    if (pad->type == PSX_PAD_TYPE_DIGITAL) {
        for (uint8_t& a : pad->axes)
            a = 0x80;
        return;
    }
    // Only the first NeGcon axis rests at the centre; the others are button pressures, where 110
    // is a real reading and must survive. On other pads 110 becomes 128.
    const int snapped = pad->type == PSX_PAD_TYPE_NEGCON ? 1 : 4;
    for (int i = 0; i < snapped; ++i)
        if (near_centre(pad->axes[i]))
            pad->axes[i] = 128;
}

} // extern "C"
