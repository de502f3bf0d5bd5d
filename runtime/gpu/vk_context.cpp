// The Vulkan context under the Vulkan back end: the loader through the
// window layer, instance, surface, physical device and queue, logical
// device, command pools, frame slots, swapchain and its recreation, the
// VRAM image, and the orderly shut-down.
#include <stdio.h>
#include <string.h>

#include "gpu/gr_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/vk_present.h"
#include "gpu/vk_renderer.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_transfer.h"
#include "platform/psx_sdl_vulkan.h"

namespace {

// Always yields 0, the failure value of the setup functions here, so a caller can report and give
// up in one statement: return fail("...").
int fail(const char* text)
{
    vk_say(text);
    return 0;
}

// For entry points the API loaders could not find: they hand back the name, or null when nothing
// is missing. Eight characters of the buffer go to the prefix, so a name is cut after 151 rather
// than overrunning it.
int missing(const char* name)
{
    char b[160];
    snprintf(b, sizeof b, "missing %s", name);
    return fail(b);
}

// Gathers the facts about each device into plain structs, lets vk_pick_device decide on those
// alone, then stores the winner in g_vkr. The surface must exist beforehand, because present
// support is asked per surface.
int pick_device()
{
    VkRenderer& r = g_vkr;
    uint32_t n = 0;
    vk.EnumeratePhysicalDevices(r.instance, &n, nullptr);
    if (!n) return fail("no Vulkan physical devices");
    VkPhysicalDevice devs[VK_MAX_DEVICES];
    // The arrays are fixed, so devices past the eighth are never considered. With 10 present, n
    // becomes 8 and the next call answers VK_INCOMPLETE; that is a positive code, which is why
    // only results below zero count as failure.
    n = n > (uint32_t)VK_MAX_DEVICES ? (uint32_t)VK_MAX_DEVICES : n;
    if (vk.EnumeratePhysicalDevices(r.instance, &n, devs) < 0 || !n) return fail("no Vulkan physical devices");
    VkDeviceInfo info[VK_MAX_DEVICES]{};
    for (uint32_t i = 0; i < n; i++) {
        VkPhysicalDeviceProperties p{};
        vk.GetPhysicalDeviceProperties(devs[i], &p);
        info[i].type = p.deviceType;
        uint32_t nf = 0;
        vk.GetPhysicalDeviceQueueFamilyProperties(devs[i], &nf, nullptr);
        VkQueueFamilyProperties fam[VK_MAX_FAMILIES];
        // Families are capped in the same way; a graphics and present family beyond index 15 goes
        // unseen.
        nf = nf > (uint32_t)VK_MAX_FAMILIES ? (uint32_t)VK_MAX_FAMILIES : nf;
        vk.GetPhysicalDeviceQueueFamilyProperties(devs[i], &nf, fam);
        info[i].family_count = nf;
        for (uint32_t f = 0; f < nf; f++) {
            VkBool32 present = VK_FALSE;
            vk.GetPhysicalDeviceSurfaceSupportKHR(devs[i], f, r.surface, &present);
            info[i].families[f] = {(fam[f].queueFlags & VK_QUEUE_GRAPHICS_BIT) ? 1 : 0, present ? 1 : 0};
        }
    }
    uint32_t family = 0;
    const int pick = vk_pick_device(info, n, &family);
    if (pick < 0) return fail("no graphics+present queue family");
    r.phys = devs[pick];
    r.qfam = family;
    // Kept for later searches for a memory type, so it has to be filled before anything is
    // allocated.
    vk.GetPhysicalDeviceMemoryProperties(r.phys, &r.memprops);
    VkPhysicalDeviceProperties p{};
    vk.GetPhysicalDeviceProperties(r.phys, &p);
    printf("kelvanite: vulkan: device = %s\n", p.deviceName);
    fflush(stdout);
    return 1;
}

// Builds a swapchain from the surface's present state and leaves format, extent, mode and images
// in g_vkr. Any earlier swapchain must already be destroyed: the handle is overwritten here and
// none is passed on as the old one. Returning 0 covers both an error and a window without pixels;
// only the error prints a message.
int create_swapchain()
{
    VkRenderer& r = g_vkr;
    VkSurfaceCapabilitiesKHR caps{};
    if (vk.GetPhysicalDeviceSurfaceCapabilitiesKHR(r.phys, r.surface, &caps) != VK_SUCCESS)
        return fail("vkGetPhysicalDeviceSurfaceCapabilitiesKHR failed");
    VkSurfaceFormatKHR formats[VK_MAX_FORMATS];
    uint32_t nf = VK_MAX_FORMATS;
    // On an error the array holds nothing usable, and a count of 0 makes the chooser fall back to
    // its default without reading it. A list longer than 16 is merely cut short, since
    // VK_INCOMPLETE is not negative. The present modes below follow the same scheme, with FIFO as
    // the fallback.
    if (vk.GetPhysicalDeviceSurfaceFormatsKHR(r.phys, r.surface, &nf, formats) < 0) nf = 0;
    r.sc_format = vk_choose_surface_format(formats, nf);
    int ww = 0, wh = 0;
    psx_sdl_vulkan_get_drawable_size(r.win, &ww, &wh);
    // Stored before the zero test on purpose: init_steps looks at it after a 0 to decide whether
    // setup may go on without a swapchain.
    r.sc_extent = vk_choose_extent(caps, ww, wh);
    // a minimised window: no swapchain until it has a size again
    if (!r.sc_extent.width || !r.sc_extent.height) return 0;
    VkPresentModeKHR modes[VK_MAX_MODES];
    uint32_t nm = VK_MAX_MODES;
    if (vk.GetPhysicalDeviceSurfacePresentModesKHR(r.phys, r.surface, &nm, modes) < 0) nm = 0;
    r.sc_mode = vk_choose_present_mode(r.present_mode_req, modes, nm);
    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = r.surface;
    ci.minImageCount = vk_choose_image_count(caps);
    ci.imageFormat = r.sc_format.format;
    ci.imageColorSpace = r.sc_format.colorSpace;
    ci.imageExtent = r.sc_extent;
    ci.imageArrayLayers = 1;
    ci.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // One queue family does both drawing and presenting, so no sharing between families is needed.
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = caps.currentTransform;
    ci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    ci.presentMode = r.sc_mode;
    ci.clipped = VK_TRUE;
    if (vk.CreateSwapchainKHR(r.dev, &ci, nullptr, &r.swapchain) != VK_SUCCESS) {
        r.swapchain = VK_NULL_HANDLE;
        return fail("vkCreateSwapchainKHR failed");
    }
    // only 8 handles are kept; a larger index is a failed acquire
    uint32_t n = VK_MAX_IMAGES;
    if (vk.GetSwapchainImagesKHR(r.dev, r.swapchain, &n, r.sc_images) < 0) n = 0;
    r.sc_count = n;
    return 1;
}

// Makes the image that holds the console's VRAM on the GPU, binds device-local memory to it and
// records a clear to zero. A failure midway leaves the handles made so far in g_vkr, for
// destroy_all to deal with.
int create_vram_image()
{
    VkRenderer& r = g_vkr;
    constexpr VkImageUsageFlags use = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                      VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ci.imageType = VK_IMAGE_TYPE_2D;
    ci.format = VK_FORMAT_R8G8B8A8_UNORM;
    // VRAM is 1024 x 512 pixels, and the scale applies to both sides: at scale 2 the image is 2048
    // x 1024, four times the memory.
    ci.extent = {1024u * (uint32_t)r.scale, 512u * (uint32_t)r.scale, 1};
    ci.mipLevels = ci.arrayLayers = 1;
    ci.samples = VK_SAMPLE_COUNT_1_BIT;
    ci.tiling = VK_IMAGE_TILING_OPTIMAL;
    ci.usage = use;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vk.CreateImage(r.dev, &ci, nullptr, &r.vram.image) != VK_SUCCESS) {
        r.vram.image = VK_NULL_HANDLE;
        return fail("vram image create failed");
    }
    // The tracked layout has to match the real one, as vk_img_to works from it and updates it; a
    // new image starts out undefined.
    r.vram.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkMemoryRequirements req{};
    vk.GetImageMemoryRequirements(r.dev, r.vram.image, &req);
    const uint32_t type = vk_find_memory(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (type == UINT32_MAX) return fail("no device-local memory");
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = type;
    if (vk.AllocateMemory(r.dev, &ai, nullptr, &r.vram.memory) != VK_SUCCESS) {
        r.vram.memory = VK_NULL_HANDLE;
        return fail("vram memory alloc failed");
    }
    // Memory must be bound before any command that touches the image is recorded.
    vk.BindImageMemory(r.dev, r.vram.image, r.vram.memory, 0);
    VkCommandBuffer cb = vk_work_cb();
    if (!cb) return fail("work command buffer failed");
    // Fresh image memory has undefined contents, hence the clear. It needs the transfer
    // destination layout, so the image moves there first and rests as a transfer source
    // afterwards.
    vk_img_to(cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const VkClearColorValue zero{};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.CmdClearColorImage(cb, r.vram.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    vk_img_to(cb, r.vram.image, &r.vram.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // The clear is only recorded so far, not submitted; the flag marks that the work buffer holds
    // something.
    r.work_pending = 1;
    return 1;
}

// Two slots, each with a command buffer, an acquire semaphore, a render semaphore and a fence, so
// one frame can be recorded while the other is still on the GPU.
int create_frame_slots()
{
    VkRenderer& r = g_vkr;
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = r.cmd_pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 2;
    if (vk.AllocateCommandBuffers(r.dev, &ai, r.cmd) != VK_SUCCESS) {
        r.cmd[0] = r.cmd[1] = VK_NULL_HANDLE;
        return fail("vkAllocateCommandBuffers failed");
    }
    const VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkFenceCreateInfo fi{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // Created signalled, so that the first wait on a slot that has never been submitted returns at
    // once instead of blocking forever.
    fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    for (int i = 0; i < 2; i++)
        if (vk.CreateSemaphore(r.dev, &si, nullptr, &r.sem_acquire[i]) != VK_SUCCESS ||
            vk.CreateSemaphore(r.dev, &si, nullptr, &r.sem_render[i]) != VK_SUCCESS ||
            vk.CreateFence(r.dev, &fi, nullptr, &r.fence[i]) != VK_SUCCESS)
            return fail("sync object creation failed");
    return 1;
}

// Each step relies on handles from the ones before it, and the first failure ends the sequence.
// Nothing is released here: whatever was made stays in g_vkr, and vk_renderer_init_context cleans
// up.
int init_steps(PsxSdlWindow* window)
{
    VkRenderer& r = g_vkr;
    r.win = window;
    if (!psx_sdl_vulkan_load_library(nullptr)) return fail("SDL_Vulkan_LoadLibrary failed (no Vulkan ICD?)");
    auto gipa = reinterpret_cast<PFN_vkGetInstanceProcAddr>(psx_sdl_vulkan_get_instance_proc_addr());
    if (!gipa) return fail("no vkGetInstanceProcAddr from SDL");
    // Entry points load in three stages, global, instance and device, each possible only once the
    // handle it depends on exists.
    if (const char* m = vk_api_load_global(gipa)) return missing(m);
    const char* ext[16];
    // Goes in as the capacity of ext and comes back as the number of names written.
    uint32_t next = 16;
    if (!psx_sdl_vulkan_get_instance_extensions(window, &next, ext))
        return fail("SDL_Vulkan_GetInstanceExtensions failed");
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "kelvanite";
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ici.pApplicationInfo = &app;
    ici.enabledExtensionCount = next;
    ici.ppEnabledExtensionNames = ext;
    if (vk.CreateInstance(&ici, nullptr, &r.instance) != VK_SUCCESS) {
        r.instance = VK_NULL_HANDLE;
        return fail("vkCreateInstance failed");
    }
    if (const char* m = vk_api_load_instance(r.instance)) return missing(m);
    uint64_t surface = 0;
    if (!psx_sdl_vulkan_create_surface(window, r.instance, &surface)) return fail("SDL_Vulkan_CreateSurface failed");
    r.surface = (VkSurfaceKHR)surface;
    if (!pick_device()) return 0;
    const float prio = 1.0f;
    VkDeviceQueueCreateInfo qi{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    qi.queueFamilyIndex = r.qfam;
    qi.queueCount = 1;
    qi.pQueuePriorities = &prio;
    const char* dev_ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qi;
    dci.enabledExtensionCount = 1;
    dci.ppEnabledExtensionNames = &dev_ext;
    if (vk.CreateDevice(r.phys, &dci, nullptr, &r.dev) != VK_SUCCESS) {
        r.dev = VK_NULL_HANDLE;
        return fail("vkCreateDevice failed");
    }
    if (const char* m = vk_api_load_device(r.dev)) return missing(m);
    vk.GetDeviceQueue(r.dev, r.qfam, 0, &r.queue);
    VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pci.queueFamilyIndex = r.qfam;
    // Lets the frame command buffers be reset one by one, so re-recording one slot leaves the
    // other alone.
    pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    if (vk.CreateCommandPool(r.dev, &pci, nullptr, &r.cmd_pool) != VK_SUCCESS) {
        r.cmd_pool = VK_NULL_HANDLE;
        return fail("vkCreateCommandPool failed");
    }
    // The work pool drops the reset flag: its buffers cannot be reset singly, only through the
    // pool as a whole.
    pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    if (vk.CreateCommandPool(r.dev, &pci, nullptr, &r.work_pool) != VK_SUCCESS) {
        r.work_pool = VK_NULL_HANDLE;
        return fail("vkCreateCommandPool(work) failed");
    }
    if (!create_swapchain()) {
        if (r.sc_extent.width && r.sc_extent.height) return 0;
        // a window without pixels yet: presentation retries the swapchain
    }
    // Frame slots take their buffers from cmd_pool, and the VRAM image records its clear through
    // vk_work_cb, so both pools must exist by now.
    if (!create_frame_slots() || !create_vram_image() || !vk_create_render_targets()) return 0;
    return 1;
}

// Serves both shut-down and an init that stopped halfway, so handles and entry points are tested
// before use. Children go before their parents: device objects, then the device, then the surface,
// and the instance last.
void destroy_all()
{
    VkRenderer& r = g_vkr;
    if (r.dev && vk.DestroyDevice) {
        // a device whose entries were not all found has made nothing else
        if (vk.DeviceWaitIdle) vk.DeviceWaitIdle(r.dev);
        vk_gpu_sync_internal();
        vk_destroy_render_targets();
        for (int i = 0; i < 2; i++) {
            if (r.sem_acquire[i]) vk.DestroySemaphore(r.dev, r.sem_acquire[i], nullptr);
            if (r.sem_render[i]) vk.DestroySemaphore(r.dev, r.sem_render[i], nullptr);
            if (r.fence[i]) vk.DestroyFence(r.dev, r.fence[i], nullptr);
        }
        // Must precede the surface it was made from. The pools below take their command buffers
        // with them, so r.cmd needs no freeing of its own.
        if (r.swapchain) vk.DestroySwapchainKHR(r.dev, r.swapchain, nullptr);
        if (r.work_pool) vk.DestroyCommandPool(r.dev, r.work_pool, nullptr);
        if (r.cmd_pool) vk.DestroyCommandPool(r.dev, r.cmd_pool, nullptr);
        vk.DestroyDevice(r.dev, nullptr);
    }
    if (r.surface && vk.DestroySurfaceKHR) vk.DestroySurfaceKHR(r.instance, r.surface, nullptr);
    if (r.instance && vk.DestroyInstance) vk.DestroyInstance(r.instance, nullptr);
    // what the GPU core set stays: the scale, the draw state, the CPU copy
    const VkRenderer keep = r;
    vk_state_reset();
    r.scale = keep.scale;
    r.present_mode_req = keep.present_mode_req;
    r.texfilter = keep.texfilter;
    r.semi_en = keep.semi_en, r.semi_mode = keep.semi_mode;
    r.mask_set = keep.mask_set, r.mask_check = keep.mask_check;
    r.tw_mask_x = keep.tw_mask_x, r.tw_mask_y = keep.tw_mask_y;
    r.tw_off_x = keep.tw_off_x, r.tw_off_y = keep.tw_off_y;
    r.mod_r = keep.mod_r, r.mod_g = keep.mod_g, r.mod_b = keep.mod_b, r.mod_raw = keep.mod_raw;
    r.da_x1 = keep.da_x1, r.da_y1 = keep.da_y1, r.da_x2 = keep.da_x2, r.da_y2 = keep.da_y2;
    r.cpu_vram = keep.cpu_vram;
}

} // namespace

// Safe to repeat in effect: with a context up it returns 1 at once and ignores the window passed.
// The back end is registered only after every step has succeeded, so it is never offered half
// built.
int vk_renderer_init_context(PsxSdlWindow* window)
{
    if (g_vkr.ctx_ok) return 1;
    if (!init_steps(window)) {
        // nothing made on the way outlives the failure
        destroy_all();
        return 0;
    }
    g_vkr.ctx_ok = 1;
    // frames are numbered from this context's first; the ring outlives
    // shut-down for the last report
    vk_perf_reset();
    gr_register_hardware_backend(GR_BACKEND_VULKAN, &VK_BACKEND);
    vk_say("instance/device/swapchain/VRAM + raw mirror/pipelines ready");
    return 1;
}

// Only notes the request; it takes effect when a swapchain is next created. Non-zero asks for
// MAILBOX, zero for IMMEDIATE.
void vk_renderer_set_present_mode(int mode) { g_vkr.present_mode_req = mode; }

int vk_renderer_ready(void) { return g_vkr.ctx_ok; }

// Replaces the swapchain after a resize or a change of present mode. For a minimised window it
// returns 0 with no swapchain and sc_count 0, while the context stays valid, so a later call can
// try again.
int vk_renderer_recreate_swapchain(void)
{
    VkRenderer& r = g_vkr;
    if (!r.ctx_ok) return 0;
    // The GPU may still be using the old images, and they must not be destroyed under it.
    vk.DeviceWaitIdle(r.dev);
    vk_present_release_swapchain();
    if (r.swapchain) vk.DestroySwapchainKHR(r.dev, r.swapchain, nullptr);
    r.swapchain = VK_NULL_HANDLE;
    r.sc_count = 0;
    return create_swapchain();
}

// Drops the record of GPU drawing and the queued uploads, which describe VRAM from before the
// load, then has the whole of it staged anew. Without a context there is nothing to refresh.
void vk_renderer_restage_vram_after_savestate(void)
{
    if (!g_vkr.ctx_ok) return;
    // the loaded VRAM is the truth: what the GPU drew before is gone
    g_vkr.gpu_dirty = 0;
    g_vkr.pack.valid = 0;
    g_vkr.upq.count = 0;
    vk_restage_whole_vram();
}

void vk_renderer_shutdown(void)
{
    if (!g_vkr.dev) return;
    if (vk_backend_get() == &VK_BACKEND) gr_register_hardware_backend(GR_BACKEND_VULKAN, nullptr);
    // The switch to software happens while the device still exists; presentation ends next, and
    // the handles go last.
    if (gr_backend() == GR_BACKEND_VULKAN) gr_set_backend(GR_BACKEND_SOFTWARE);
    vk_present_shutdown();
    destroy_all();
}
