psx_add_fuzz_target(codegen_sidecar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/codegen_sidecar_fuzz.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/codegen/codegen_sidecar.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/codegen/bios_module_pin.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/core/psx_sha256.cpp
                    LIBS psx_platform
                    INCLUDES ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
