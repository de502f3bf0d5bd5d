psx_add_fuzz_target(media_sidecar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_sidecar_fuzz.cpp
                    ${CMAKE_SOURCE_DIR}/launcher/media_sidecars.cpp
                    ${CMAKE_SOURCE_DIR}/runtime/codegen/codegen_sidecar.cpp
                    LIBS psx_platform
                    INCLUDES ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
