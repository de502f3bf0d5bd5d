# The post-effect preset parser: messages, records, built-ins and the
# folders its shader files may come from.
psx_add_gtest(test_post_preset SOURCES post_preset_test.cpp LIBS psx_gpu)
