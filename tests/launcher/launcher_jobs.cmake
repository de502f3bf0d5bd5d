# The set-up jobs' worker thread, from the units' sources: a
# ThreadSanitizer build (-DPSX_SANITIZE_THREAD=ON) needs only this target.
set(_ln ${CMAKE_SOURCE_DIR}/launcher)
psx_add_gtest(test_launcher_jobs
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/launcher_jobs_test.cpp
          ${_ln}/launcher_jobs.cpp ${_ln}/launcher_bios.cpp ${_ln}/launcher_media.cpp ${_ln}/launcher_roster.cpp
          ${_ln}/media_sidecars.cpp ${_ln}/launcher_cart_check.cpp ${_ln}/launcher_read_file.cpp
          ${CMAKE_SOURCE_DIR}/runtime/codegen/codegen_sidecar.cpp ${CMAKE_SOURCE_DIR}/runtime/core/crc32.cpp
          ${CMAKE_SOURCE_DIR}/runtime/core/psx_sha1.cpp ${CMAKE_SOURCE_DIR}/runtime/core/psx_sha256.cpp
  LIBS psx_platform)
target_include_directories(test_launcher_jobs PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/runtime
                           ${CMAKE_SOURCE_DIR}/runtime/include)
