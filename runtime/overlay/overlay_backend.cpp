// Compiler tier resolution for overlay modules.
#include "overlay/overlay_backend.h"

#include <stdio.h>
#include <string.h>

#include "config/psx_switches.h"

namespace {

int32_t s_active = 0;
char s_msg[256];

bool is(const char* text, const char* name) { return text && strcmp(text, name) == 0; }

// A name's tier, or 0 for "decide automatically"; want gets the wish as
// decided.
int32_t tier_of(const char* name, const char** want)
{
    if (is(name, "gcc")) return *want = "gcc", OVERLAY_BACKEND_GCC;
    if (is(name, "tcc")) return *want = "tcc", OVERLAY_BACKEND_TCC;
    if (is(name, "auto-no-gcc")) return *want = "auto-no-gcc", OVERLAY_BACKEND_TCC;
    *want = "auto";
    return 0;
}

} // namespace

extern "C" {

int32_t overlay_backend_resolve(const char* wanted, int32_t gcc_available)
{
    const char* env = psx_switch_text(PSX_SW_OVERLAY_BACKEND);
    const char* want = "auto";
    int32_t tier = 0;
    if (env && *env && (is(env, "gcc") || is(env, "tcc") || is(env, "auto-no-gcc") || is(env, "auto")))
        tier = tier_of(env, &want);
    else
        tier = tier_of(wanted, &want); // an unknown environment value leaves it to the title
    if (tier == 0) tier = gcc_available ? OVERLAY_BACKEND_GCC : OVERLAY_BACKEND_TCC;
    s_active = tier;
    snprintf(s_msg, sizeof s_msg, "backend resolved: want=%s effective=%s (gcc_toolchain=%d)", want,
             overlay_backend_name(tier), gcc_available ? 1 : 0);
    return tier;
}

const char* overlay_backend_name(int32_t code)
{
    switch (code) {
    case OVERLAY_BACKEND_TCC: return "tcc";
    case OVERLAY_BACKEND_AUTO_NO_GCC: return "auto-no-gcc";
    case OVERLAY_BACKEND_GCC: return "gcc";
    default: return "auto";
    }
}

int32_t overlay_backend_active(void) { return s_active; }
const char* overlay_backend_last_msg(void) { return s_msg; }

} // extern "C"
