// The compiled shader words (headers written by the build).
#include "gpu/vk_shaders.h"

#include "spv_blit_frag.h"
#include "spv_blit_vert.h"
#include "spv_geo_frag.h"
#include "spv_geo_tex_frag.h"
#include "spv_geo_tex_vert.h"
#include "spv_geo_vert.h"
#include "spv_pack_comp.h"
#include "spv_present_frag.h"
#include "spv_present_vert.h"

// Each use defines one getter returning a word array and its byte count. The name must be an array
// in scope, because sizeof on a pointer would give the pointer's size.
#define VK_SPV(name) \
    VkShaderCode vk_##name(void) { return {name, sizeof name}; }
VK_SPV(spv_geo_vert)
VK_SPV(spv_geo_frag)
VK_SPV(spv_geo_tex_vert)
VK_SPV(spv_geo_tex_frag)
VK_SPV(spv_blit_vert)
VK_SPV(spv_blit_frag)
VK_SPV(spv_pack_comp)
VK_SPV(spv_present_vert)
VK_SPV(spv_present_frag)
