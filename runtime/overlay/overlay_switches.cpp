// The loader asks each switch once (at initialisation or on first use) and
// keeps the values itself.
#include "overlay/overlay_switches.h"

#include <string.h>

int overlay_switch_flag(PsxSwitchId id) { return psx_switch(id) != 0; }

int overlay_switch_number(PsxSwitchId id, uint32_t* out)
{
    const char* text = psx_switch_text(id);
    if (!text || !*text) return 0;
    *out = (uint32_t)psx_switch(id);
    return 1;
}

int overlay_switch_starts_with(PsxSwitchId id, const char* chars)
{
    const char* text = psx_switch_text(id);
    return text && *text && strchr(chars, *text) != nullptr;
}
