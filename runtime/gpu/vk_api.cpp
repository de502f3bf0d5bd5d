// The Vulkan entry-point table and its three loading stages.
#include "gpu/vk_api.h"

#include <string.h>

VkApi vk;

namespace {

// vkFreeCommandBuffers is only tested for presence: the work pool is reset
// whole instead.
template <typename Fn>
bool take(Fn& slot, PFN_vkVoidFunction f)
{
    slot = reinterpret_cast<Fn>(f);
    return f != nullptr;
}

} // namespace

const char* vk_api_load_global(PFN_vkGetInstanceProcAddr gipa)
{
    vk.GetInstanceProcAddr = gipa;
    if (!gipa) return "vkGetInstanceProcAddr";
#define VK_API_TAKE(n) \
    if (!take(vk.n, gipa(VK_NULL_HANDLE, "vk" #n))) return "vk" #n;
    VK_API_GLOBAL(VK_API_TAKE)
#undef VK_API_TAKE
    return nullptr;
}

const char* vk_api_load_instance(VkInstance instance)
{
#define VK_API_TAKE(n) \
    if (!take(vk.n, vk.GetInstanceProcAddr(instance, "vk" #n))) return "vk" #n;
    VK_API_INSTANCE(VK_API_TAKE)
#undef VK_API_TAKE
    return nullptr;
}

const char* vk_api_load_device(VkDevice device)
{
#define VK_API_TAKE(n) \
    if (!take(vk.n, vk.GetDeviceProcAddr(device, "vk" #n))) return "vk" #n;
    VK_API_DEVICE(VK_API_TAKE)
#undef VK_API_TAKE
    return nullptr;
}

void vk_api_reset(void) { memset(&vk, 0, sizeof vk); }
