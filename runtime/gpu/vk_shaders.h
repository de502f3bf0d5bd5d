// The Vulkan back end's SPIR-V 1.3 modules, compiled from vk_shaders/ at
// build time and carried as constant data.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct VkShaderCode {
    const uint32_t* words;
    size_t bytes;
};

VkShaderCode vk_spv_geo_vert(void);
VkShaderCode vk_spv_geo_frag(void);
VkShaderCode vk_spv_geo_tex_vert(void);
VkShaderCode vk_spv_geo_tex_frag(void);
VkShaderCode vk_spv_blit_vert(void);
VkShaderCode vk_spv_blit_frag(void);
VkShaderCode vk_spv_pack_comp(void);
VkShaderCode vk_spv_present_vert(void);
VkShaderCode vk_spv_present_frag(void);
