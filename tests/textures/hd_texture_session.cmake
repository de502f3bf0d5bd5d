# The texture-replacement session: configure, reload and shutdown, the hook
# row it installs, its VRAM hooks, dump switch, diagnostics and residency.
psx_add_gtest(test_hd_texture_session SOURCES hd_texture_session_test.cpp LIBS psx_textures psx_gpu)
