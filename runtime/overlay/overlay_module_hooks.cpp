// Module-side widescreen and mod hooks over the interpreter's site hooks.
#include "overlay/overlay_module_hooks.h"

#include "overlay/ws_interp_hooks.h"

void psx_ws_sprite_tag(CPUState*, uint32_t) {}

uint32_t psx_ws_cull_keep_result(uint32_t pc, uint32_t word, uint32_t result)
{
    uint32_t out = result;
    return psx_ws_cull_keep_site(pc, word, result, &out) ? out : result;
}

uint32_t psx_ws_aspect_cone_result(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t result)
{
    uint32_t out = result;
    return psx_ws_aspect_cone_site(cpu, pc, word, result, &out) ? out : result;
}

uint32_t psx_ws_angle_widen(uint32_t pc, uint32_t word, uint32_t value)
{
    uint32_t out = value;
    return psx_ws_angle_site(pc, word, &out) ? out : value;
}

int32_t psx_ws_masked_reject(uint32_t pc, uint32_t word, uint32_t value, int32_t taken)
{
    return psx_ws_masked_reject_site(pc, word, value, taken);
}

uint32_t psx_ws_cull_scale(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t result)
{
    uint32_t out = result;
    return psx_ws_cull_scale_site(pc, word, a, b, &out) ? out : result;
}

int32_t psx_mod_immediate_select(uint32_t) { return 0; }
