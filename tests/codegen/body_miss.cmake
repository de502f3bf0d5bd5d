# The run's taken-miss entries of translated bodies, called on a machine
# state set up by hand.
psx_add_gtest(test_codegen_body_miss SOURCES body_miss_test.cpp LIBS psx_codegen)
# built as the bodies are on x86-64 (no red zone) for their call's form
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(test_codegen_body_miss PRIVATE -mno-red-zone)
endif()
