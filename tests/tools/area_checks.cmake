# The build's own checks refuse what they are there to refuse.
#
# The per-area link check: the core's archive with one more object that
# calls into the GPU does not link, and the error names the symbol.
add_executable(psx_area_probe_upward EXCLUDE_FROM_ALL
  ${CMAKE_SOURCE_DIR}/cmake/area_check_main.cpp ${CMAKE_CURRENT_LIST_DIR}/area_checks/upward_call.cpp)
target_link_libraries(psx_area_probe_upward PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,psx_core>")
add_test(NAME area_link_check_refuses_an_upward_call
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target psx_area_probe_upward)
set_tests_properties(area_link_check_refuses_an_upward_call PROPERTIES
  PASS_REGULAR_EXPRESSION "undefined reference to .gpu_write_gp0")

# The weak check: an archive defining a weak symbol and a source asking for
# one are both reported.
add_library(psx_area_probe_weak STATIC ${CMAKE_CURRENT_LIST_DIR}/area_checks/weak_definition.cpp)
add_test(NAME weak_check_refuses_a_weak_definition
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DARCHIVES=$<TARGET_FILE:psx_area_probe_weak>
                 -DSOURCE_DIRS=${CMAKE_CURRENT_LIST_DIR}/area_checks -P ${PSX_WEAK_CHECK_SCRIPT})
set_tests_properties(weak_check_refuses_a_weak_definition PROPERTIES
  PASS_REGULAR_EXPRESSION "weak definition of psx_area_probe_weak.*weak_definition.cpp: asks for a weak symbol")
# ... and the real areas pass it.
add_test(NAME weak_check_passes_the_areas
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DARCHIVES=$<TARGET_FILE:psx_core>|$<TARGET_FILE:psx_overlay>|$<TARGET_FILE:psx_gpu>
                 -DSOURCE_DIRS=${CMAKE_SOURCE_DIR}/runtime -P ${PSX_WEAK_CHECK_SCRIPT})

# The program link check: a unit neither linked nor waiting, and a waiting
# unit that the link took after all, are both reported; and the program's
# own map passes it (kelvanite_link_check, part of the build).
add_test(NAME link_check_refuses_an_unlinked_unit_and_a_stale_listing
         COMMAND ${CMAKE_COMMAND} -DMAP=${CMAKE_CURRENT_LIST_DIR}/area_checks/link_map/program.map
                 -DAREA_DIRS=${CMAKE_CURRENT_LIST_DIR}/area_checks/link_map/runtime/a -DAREAS=a
                 -DWAITING=a/stale.cpp|a/gone.cpp -DEXEMPT=^$ -P ${PSX_LINKED_CHECK_SCRIPT})
set_tests_properties(link_check_refuses_an_unlinked_unit_and_a_stale_listing PROPERTIES
  PASS_REGULAR_EXPRESSION "a/stale.cpp: linked now.*a/unlisted.cpp: not linked.*a/gone.cpp: on the waiting list but no such unit")

# The dependency check: an area that calls and includes an area missing
# from its DEPS is refused on both counts; declared, the same pair passes.
set(_deps_fixture ${CMAKE_CURRENT_LIST_DIR}/area_checks/deps/runtime)
add_library(psx_area_probe_low STATIC ${_deps_fixture}/low/low.cpp)
add_library(psx_area_probe_high STATIC ${_deps_fixture}/high/high.cpp)
foreach(probe psx_area_probe_low psx_area_probe_high)
  target_include_directories(${probe} PRIVATE ${_deps_fixture})
endforeach()
set(_deps_args -DNM=${CMAKE_NM} -DAREAS=low|high
    -DARCHIVES=$<TARGET_FILE:psx_area_probe_low>|$<TARGET_FILE:psx_area_probe_high>
    "-DAREA_DIRS=${_deps_fixture}/low|${_deps_fixture}/high")
add_test(NAME area_deps_check_refuses_an_undeclared_call_and_include
         COMMAND ${CMAKE_COMMAND} ${_deps_args} -DAREA_DEPS=low=|high= -P ${PSX_DEPS_CHECK_SCRIPT})
set_tests_properties(area_deps_check_refuses_an_undeclared_call_and_include PROPERTIES
  PASS_REGULAR_EXPRESSION "high calls psx_area_probe_low of low.*high/high.cpp: #include \"low/low.h\" \\(low is not in the DEPS of high\\)")
add_test(NAME area_deps_check_passes_a_declared_pair
         COMMAND ${CMAKE_COMMAND} ${_deps_args} -DAREA_DEPS=low=|high=low -P ${PSX_DEPS_CHECK_SCRIPT})

# The sub-area check: an include of an undeclared sub-area, a source in no
# sub-area and a declared folder that is not there are all reported, while
# the declared include passes.
add_test(NAME subarea_check_refuses_an_undeclared_include
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/area_checks/subareas/runtime
                 -DAREA=host "-DRULES=low:|high:low|gone:" -P ${PSX_SUBAREA_CHECK_SCRIPT})
set_tests_properties(subarea_check_refuses_an_undeclared_include PROPERTIES
  PASS_REGULAR_EXPRESSION "host/gone: declared but no such folder.*host/low/low.cpp: includes \"host/high/high.h\", and host/low does not declare high.*host/stray.cpp: outside the declared sub-areas"
  FAIL_REGULAR_EXPRESSION "high/high.cpp")
# ... and with the include declared, the same tree passes.
add_test(NAME subarea_check_lets_a_declared_include_through
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/area_checks/subareas/runtime
                 -DAREA=host "-DRULES=low:high|high:low" -P ${PSX_SUBAREA_CHECK_SCRIPT})
set_tests_properties(subarea_check_lets_a_declared_include_through PROPERTIES
  PASS_REGULAR_EXPRESSION "host/stray.cpp: outside the declared sub-areas"
  FAIL_REGULAR_EXPRESSION "does not declare")
