# The Vulkan renderer: its decisions without a device, and its transfers
# against the software back end on lavapipe under a real X server, with the
# validation layer on (its log must stay empty).
if(NOT WIN32)
  psx_add_gtest(test_vk_choice SOURCES vk_choice_test.cpp vk_present_fit_test.cpp vk_texel_bounds_test.cpp LIBS psx_gpu)
endif()
psx_add_gl_test(test_vk_renderer TEST gpu_vk_renderer_xvfb SOURCES vk_renderer_test.cpp vk_primitives_test.cpp LIBS psx_runtime
                ENV "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
                    "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation")
