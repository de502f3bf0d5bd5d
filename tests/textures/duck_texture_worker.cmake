# The decode queue and cache, preload, and a dump turned into a replacement.
psx_add_gtest(test_duck_texture_worker SOURCES duck_texture_worker_test.cpp duck_texture_preload_test.cpp
              duck_texture_roundtrip_test.cpp LIBS psx_textures)
