if(NOT WIN32)
  # the program runs as a child process
  psx_add_gtest(test_host_mod_plugin_audit SOURCES startup/mod_plugin_audit_test.cpp LIBS psx_runtime)
  target_compile_definitions(test_host_mod_plugin_audit PRIVATE KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>")
  add_dependencies(test_host_mod_plugin_audit kelvanite)
endif()
