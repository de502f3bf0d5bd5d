// The Vulkan renderer's entries in the host's rows, installed once its
// context is up.
#pragma once

void host_vk_wiring_install(void);
