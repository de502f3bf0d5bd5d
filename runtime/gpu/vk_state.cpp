// The Vulkan back end's one state record and its reset.
#include "gpu/vk_state.h"

#include <stdio.h>
#include <string.h>

VkRenderer g_vkr;

void vk_state_reset(void)
{
    memset(&g_vkr, 0, sizeof g_vkr);
    g_vkr.scale = 1;
    g_vkr.present_mode_req = 1;
    g_vkr.mod_r = g_vkr.mod_g = g_vkr.mod_b = 128;
    g_vkr.da_x2 = 1023;
    g_vkr.da_y2 = 511;
    g_vkr.geo_semi = g_vkr.tb_semi = -2;
    g_vkr.wide_cur = -1;
    for (VkWideSlot& w : g_vkr.wide) w.base = -1;
}

namespace {
// the start values before anything calls the reset
struct Start {
    Start() { vk_state_reset(); }
} s_start;
} // namespace

void vk_say(const char* text)
{
    printf("kelvanite: vulkan: %s\n", text);
    fflush(stdout);
}
