# Overlay fixture modules: shared objects of our own with the exports of the
# module contract, and manifests holding the real CRC-32 of the guest code
# they stand for (snippets/overlay_guest.S, linked at 0x80100000).
interp_snippet(overlay_guest 0x80100000 SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/snippets)
set(PSX_OVL_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/overlay/fixtures)
set(PSX_OVL_GUEST_IMAGE ${PSX_INTERP_SNIPPET_DIR}/overlay_guest.bin)

add_executable(overlay_fixture_ranges fixtures/overlay_fixture_ranges.cpp
               ${CMAKE_SOURCE_DIR}/runtime/core/crc32.cpp)
target_include_directories(overlay_fixture_ranges PRIVATE ${CMAKE_SOURCE_DIR}/runtime)

add_library(ovl_fixture_dep SHARED fixtures/overlay_fixture_dep.cpp)
set_target_properties(ovl_fixture_dep PROPERTIES POSITION_INDEPENDENT_CODE ON
                      LIBRARY_OUTPUT_DIRECTORY ${PSX_OVL_FIXTURE_DIR})

set(ovl_fixture_outputs)

# ovl_fixture_module(<name> [DEFS def...] [LIBS lib...]) -> fixtures/<name>.so
function(ovl_fixture_module name)
  cmake_parse_arguments(M "" "" "DEFS;LIBS" ${ARGN})
  add_library(ovl_${name} MODULE fixtures/overlay_fixture_module.cpp)
  target_include_directories(ovl_${name} PRIVATE ${CMAKE_SOURCE_DIR}/runtime/include)
  target_compile_definitions(ovl_${name} PRIVATE ${M_DEFS})
  target_compile_options(ovl_${name} PRIVATE -fvisibility=hidden)
  if(M_LIBS)
    # the module names nothing of its dependency; keep it linked anyway
    target_link_options(ovl_${name} PRIVATE -Wl,--no-as-needed)
    target_link_libraries(ovl_${name} PRIVATE ${M_LIBS})
  endif()
  set_target_properties(ovl_${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
                        POSITION_INDEPENDENT_CODE ON
                        LIBRARY_OUTPUT_DIRECTORY ${PSX_OVL_FIXTURE_DIR})
  set_property(GLOBAL APPEND PROPERTY PSX_OVL_FIXTURE_TARGETS ovl_${name})
endfunction()

# ovl_fixture_ranges(<name> <line>...) -> fixtures/<name>.ranges
function(ovl_fixture_ranges name)
  set(out ${PSX_OVL_FIXTURE_DIR}/${name}.ranges)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PSX_OVL_FIXTURE_DIR}
    COMMAND overlay_fixture_ranges ${out} ${PSX_OVL_GUEST_IMAGE} 80100000 ${ARGN}
    DEPENDS overlay_fixture_ranges ${PSX_OVL_GUEST_IMAGE}
    COMMENT "Overlay fixture manifest ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY PSX_OVL_FIXTURE_FILES ${out})
endfunction()

ovl_fixture_module(good DEFS OVL_EXTRAS)
ovl_fixture_module(abi33 DEFS OVL_ABI=33)
ovl_fixture_module(abi35 DEFS OVL_ABI=35)
ovl_fixture_module(no_abi DEFS OVL_NO_ABI)
ovl_fixture_module(no_init DEFS OVL_NO_INIT)
ovl_fixture_module(no_flush DEFS OVL_NO_FLUSH)
ovl_fixture_module(paired DEFS OVL_PAIR_ID=0x1122334455667788ull)
ovl_fixture_module(paired_other DEFS OVL_PAIR_ID=0x1122334455667789ull)
ovl_fixture_module(kuseg DEFS OVL_KUSEG)
ovl_fixture_module(dep_abi DEFS OVL_NO_ABI LIBS ovl_fixture_dep)
ovl_fixture_module(wrong DEFS OVL_WRONG)
ovl_fixture_module(native DEFS OVL_NATIVE)

set(hosted "# kelvanite overlay provenance hosted-v1")
ovl_fixture_ranges(good "${hosted}" "F:80100000:80100000+10" "F:80100020:80100020+10")
ovl_fixture_ranges(three "${hosted}" "F:80100000:80100000+10" "F:80100020:80100020+10"
                   "F:80100040:80100040+10")
ovl_fixture_ranges(paired "${hosted}" "P 1122334455667788" "F:80100000:80100000+10"
                   "F:80100020:80100020+10")
ovl_fixture_ranges(kuseg "S 00000000" "F:00100000:80100000+10" "F:00100020:80100020+10")
ovl_fixture_ranges(native "${hosted}" "F:80100000:80100000+10" "F:80100020:80100020+10"
                   "F:80100060:80100060+10")
# fn_a's JR is the last word of its only range: its delay slot lies outside
ovl_fixture_ranges(jr_last "F:80100000:80100000+8")

get_property(ovl_targets GLOBAL PROPERTY PSX_OVL_FIXTURE_TARGETS)
get_property(ovl_files GLOBAL PROPERTY PSX_OVL_FIXTURE_FILES)
add_custom_target(overlay_fixtures ALL DEPENDS ${ovl_files} ${PSX_OVL_GUEST_IMAGE}
                  ${PSX_INTERP_SNIPPET_DIR}/overlay_guest.sym)
add_dependencies(overlay_fixtures ${ovl_targets} ovl_fixture_dep)

# psx_overlay_test(<name> SOURCES src...): a test of the loader on the fixtures.
function(psx_overlay_test name)
  cmake_parse_arguments(T "" "" "SOURCES" ${ARGN})
  psx_add_gtest(${name} SOURCES ${T_SOURCES} LIBS psx_runtime)
  add_dependencies(${name} overlay_fixtures)
  target_compile_definitions(${name} PRIVATE PSX_OVL_FIXTURE_DIR="${PSX_OVL_FIXTURE_DIR}"
                             PSX_OVL_GUEST_IMAGE="${PSX_OVL_GUEST_IMAGE}")
endfunction()
