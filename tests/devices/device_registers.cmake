set(_dev_src ${CMAKE_SOURCE_DIR}/runtime)
# The GPU's register answers come from the real GPU units in psx_runtime.
psx_add_gtest(test_device_registers
  SOURCES device_registers_test.cpp
  LIBS psx_runtime)
target_include_directories(test_device_registers PRIVATE ${_dev_src} ${_dev_src}/include)
