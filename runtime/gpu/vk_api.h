// The Vulkan entry points the back end uses, each fetched by name from the
// loader that the window layer loaded (nothing links a Vulkan library), in
// three stages: before an instance, with the instance, with the device.
#pragma once
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

// clang-format off
#define VK_API_GLOBAL(X) \
    X(CreateInstance) \
    X(EnumerateInstanceExtensionProperties) \
    X(EnumerateInstanceLayerProperties)

// Names go without the vk prefix, which the macros add. GetDeviceProcAddr has to be in this list
// because the device stage calls through it. The surface entries are extension functions, so the
// instance must be created with the surface extension enabled or this stage fails.
#define VK_API_INSTANCE(X) \
    X(DestroyInstance) \
    X(EnumeratePhysicalDevices) \
    X(GetPhysicalDeviceProperties) \
    X(GetPhysicalDeviceQueueFamilyProperties) \
    X(GetPhysicalDeviceMemoryProperties) \
    X(GetPhysicalDeviceFormatProperties) \
    X(GetPhysicalDeviceSurfaceSupportKHR) \
    X(GetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(GetPhysicalDeviceSurfaceFormatsKHR) \
    X(GetPhysicalDeviceSurfacePresentModesKHR) \
    X(CreateDevice) \
    X(DestroySurfaceKHR) \
    X(GetDeviceProcAddr)

// Each name here is mandatory: loading stops at the first one that is missing and the later fields
// are left as they were. The swapchain entries need the swapchain extension enabled on the device.
#define VK_API_DEVICE(X) \
    X(DestroyDevice) \
    X(GetDeviceQueue) \
    X(DeviceWaitIdle) \
    X(QueueWaitIdle) \
    X(CreateSwapchainKHR) \
    X(DestroySwapchainKHR) \
    X(GetSwapchainImagesKHR) \
    X(AcquireNextImageKHR) \
    X(QueuePresentKHR) \
    X(CreateImageView) \
    X(DestroyImageView) \
    X(CreateImage) \
    X(DestroyImage) \
    X(GetImageMemoryRequirements) \
    X(BindImageMemory) \
    X(CreateBuffer) \
    X(DestroyBuffer) \
    X(GetBufferMemoryRequirements) \
    X(BindBufferMemory) \
    X(AllocateMemory) \
    X(FreeMemory) \
    X(MapMemory) \
    X(UnmapMemory) \
    X(CreateCommandPool) \
    X(DestroyCommandPool) \
    X(ResetCommandPool) \
    X(AllocateCommandBuffers) \
    X(FreeCommandBuffers) \
    X(BeginCommandBuffer) \
    X(EndCommandBuffer) \
    X(ResetCommandBuffer) \
    X(QueueSubmit) \
    X(CreateSemaphore) \
    X(DestroySemaphore) \
    X(CreateFence) \
    X(DestroyFence) \
    X(WaitForFences) \
    X(ResetFences) \
    X(CmdPipelineBarrier) \
    X(CmdClearColorImage) \
    X(CmdClearDepthStencilImage) \
    X(CmdCopyBufferToImage) \
    X(CmdCopyImageToBuffer) \
    X(CmdBlitImage) \
    X(CmdCopyImage) \
    X(CreateRenderPass) \
    X(DestroyRenderPass) \
    X(CreateFramebuffer) \
    X(DestroyFramebuffer) \
    X(CreateShaderModule) \
    X(DestroyShaderModule) \
    X(CreatePipelineLayout) \
    X(DestroyPipelineLayout) \
    X(CreateGraphicsPipelines) \
    X(CreateComputePipelines) \
    X(DestroyPipeline) \
    X(CreateDescriptorSetLayout) \
    X(DestroyDescriptorSetLayout) \
    X(CreateDescriptorPool) \
    X(DestroyDescriptorPool) \
    X(AllocateDescriptorSets) \
    X(UpdateDescriptorSets) \
    X(CreateSampler) \
    X(DestroySampler) \
    X(CmdBeginRenderPass) \
    X(CmdEndRenderPass) \
    X(CmdBindPipeline) \
    X(CmdBindVertexBuffers) \
    X(CmdBindDescriptorSets) \
    X(CmdPushConstants) \
    X(CmdSetViewport) \
    X(CmdSetScissor) \
    X(CmdSetStencilReference) \
    X(CmdDispatch) \
    X(CmdDraw) \
    X(CmdClearAttachments)
// clang-format on

struct VkApi {
    // Belongs to no list: vk_api_load_global stores its argument here, and the instance stage
    // fetches through it.
    PFN_vkGetInstanceProcAddr GetInstanceProcAddr;
// X(CreateFence) becomes the field PFN_vkCreateFence CreateFence. Fields and loading code expand
// from the same lists, so adding a name to a list is enough for both.
#define VK_API_FIELD(n) PFN_vk##n n;
    VK_API_GLOBAL(VK_API_FIELD)
    VK_API_INSTANCE(VK_API_FIELD)
    VK_API_DEVICE(VK_API_FIELD)
#undef VK_API_FIELD
};

// One table for the whole process. The device entries are fetched for one particular device and
// must not be used with another.
extern VkApi vk;

// Each stage answers null when every entry was found, else the name
// ("vkCreateInstance") of the first one missing.
const char* vk_api_load_global(PFN_vkGetInstanceProcAddr gipa);
// Needs a successful global stage first, and the instance created through it.
const char* vk_api_load_instance(VkInstance instance);
// Needs the instance stage first. Run it again after creating a new device, as the old device's
// entries do not carry over.
const char* vk_api_load_device(VkDevice device);
// Forgets every entry.
void vk_api_reset(void);
