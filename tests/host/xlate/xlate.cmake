# The run-time text translator: text model, tables, replacement, the
# translated guest program, and the frame filters.
psx_add_gtest(test_host_xlate_sjis SOURCES xlate/text_xlate_sjis_test.cpp LIBS psx_runtime)
psx_add_gtest(test_host_xlate SOURCES xlate/text_xlate_tables_test.cpp xlate/text_xlate_dispatch_test.cpp
              LIBS psx_runtime)
psx_add_gtest(test_host_frame_filters SOURCES xlate/frame_filters_test.cpp LIBS psx_runtime)
# The translated guest program whose call argument is translated.
psx_add_harness_test(test_host_xlate_guest GUEST xlate_call FILES 1 SOURCES xlate/text_xlate_guest_test.cpp)
