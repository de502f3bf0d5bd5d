# The post-effect preset parser: messages, records, built-ins and the
# folders its shader files may come from.
psx_add_gtest(test_post_preset SOURCES post_preset_test.cpp LIBS psx_gpu)
# Their built-in shaders on a real driver.
psx_add_gl_test(test_post_preset_gl TEST gpu_post_preset_gl_xvfb SOURCES post_preset_gl_test.cpp LIBS psx_gpu
                SCREEN 640x480x24)
