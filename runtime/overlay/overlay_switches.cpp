// The loader reads its switches once each (at initialisation or on first
// use) and keeps the values itself.
#include "overlay/overlay_switches.h"

#include <stdlib.h>
#include <string.h>

int overlay_switch_flag(const char* name)
{
    const char* v = getenv(name);
    return v && *v && *v != '0';
}

int overlay_switch_number(const char* name, uint32_t* out)
{
    const char* v = getenv(name);
    if (!v || !*v) return 0;
    *out = (uint32_t)strtoul(v, nullptr, 0);
    return 1;
}

int overlay_switch_starts_with(const char* name, const char* chars)
{
    const char* v = getenv(name);
    return v && *v && strchr(chars, *v) != nullptr;
}
