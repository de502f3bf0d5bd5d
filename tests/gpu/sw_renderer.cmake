# Software back end, render back-end table and VRAM dirty rows.
pkg_check_modules(PSXGPU_STB REQUIRED IMPORTED_TARGET stb)
psx_add_gtest(test_sw_renderer
  SOURCES sw_test_support.cpp sw_triangle_test.cpp sw_pixel_test.cpp sw_rect_line_test.cpp
          sw_vram_state_test.cpp sw_wide_test.cpp sw_tri_diff_test.cpp
  LIBS psx_gpu PkgConfig::PSXGPU_STB)
# The back-end table's forwarders with a recording texture layer and
# recording hardware tables installed.
psx_add_gtest(test_gpu_render SOURCES gpu_render_test.cpp LIBS psx_gpu)
