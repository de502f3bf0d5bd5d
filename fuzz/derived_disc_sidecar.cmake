psx_add_fuzz_target(derived_disc_sidecar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/derived_disc_sidecar_fuzz.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/mods/mod_derived_sidecar.cpp
                    INCLUDES ${CMAKE_SOURCE_DIR}/runtime)
