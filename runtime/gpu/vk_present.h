// What the presenter shares with the context: the swapchain-bound objects
// released before a swapchain is made again, everything released at
// shut-down, and the present pass's failure (once set, every frame blits).
#pragma once

void vk_present_release_swapchain(void);
void vk_present_shutdown(void);
// 1 once the present pass could not be made and frames blit instead.
int vk_present_pass_failed(void);
// Makes the next present-pass creation fail, as a driver refusing it would.
void vk_present_fail_next_pass(void);
