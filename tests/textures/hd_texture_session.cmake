# The texture-replacement session: configure, reload and shutdown, the hook
# row it installs, its VRAM hooks, dump switch, diagnostics and residency.
psx_add_gtest(test_hd_texture_session SOURCES hd_texture_session_test.cpp LIBS psx_textures psx_gpu)
psx_add_gtest(test_hd_texture_replace SOURCES hd_texture_replace_test.cpp LIBS psx_textures psx_gpu psx_state)
# replacements on the OpenGL renderer, read back under a real X server
psx_add_gl_test(test_hd_texture_gl TEST textures_hd_gl_xvfb SOURCES hd_texture_gl_test.cpp LIBS psx_textures psx_gpu)
