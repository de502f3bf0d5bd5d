psx_add_gtest(test_mods_plan SOURCES mod_plan_text_test.cpp LIBS psx_runtime)
