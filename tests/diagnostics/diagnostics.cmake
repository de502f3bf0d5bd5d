psx_add_gtest(test_diag_fntrace SOURCES fntrace_test.cpp diag_fakes.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_recorders SOURCES recorders_test.cpp diag_fakes.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_host_profile SOURCES host_profile_test.cpp diag_fakes.cpp LIBS psx_runtime)
psx_add_gtest(test_diag_fntrace_env SOURCES fntrace_env_test.cpp diag_fakes.cpp LIBS psx_runtime)
