# Helpers shared by the runtime areas, the tests and the benchmarks.

# The runtime's areas, lowest first. Each area's library links the area
# right below it (and so, in order, every area below); an area calls and
# includes only the areas below it that its DEPS name (psx_area_library),
# and reaches higher ones through the rows they install.
set(PSX_AREA_ORDER platform config core interp overlay devices gpu diagnostics state textures mods codegen host launcher)
# Areas whose sources sit in a top-level folder of their own, not under
# runtime/; their headers are included as "<area>/...".
set(PSX_TOP_LEVEL_AREAS launcher)

# psx_area_source_dir(<area> <out>): the folder of the area's sources.
function(psx_area_source_dir area out)
  if(area IN_LIST PSX_TOP_LEVEL_AREAS)
    set(${out} ${CMAKE_SOURCE_DIR}/${area} PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_SOURCE_DIR}/runtime/${area} PARENT_SCOPE)
  endif()
endfunction()

# psx_area_source_dirs(<out> <area>...): their folders, "|"-separated for a
# check script's -D argument.
function(psx_area_source_dirs out)
  set(dirs)
  foreach(area ${ARGN})
    psx_area_source_dir(${area} dir)
    list(APPEND dirs ${dir})
  endforeach()
  string(REPLACE ";" "|" dirs "${dirs}")
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()
# The platform layer's side for this build: units ending in _posix.cpp or
# _win32.cpp.
if(WIN32)
  set(PSX_PLATFORM_OS win32)
else()
  set(PSX_PLATFORM_OS posix)
endif()

# psx_area_below(<area> <out>): psx_<area below>, or "" for the lowest.
function(psx_area_below area out)
  list(FIND PSX_AREA_ORDER ${area} idx)
  if(idx LESS 0)
    message(FATAL_ERROR "psx_area_library: '${area}' is not in PSX_AREA_ORDER")
  endif()
  if(idx EQUAL 0)
    set(${out} "" PARENT_SCOPE)
  else()
    math(EXPR prev "${idx} - 1")
    list(GET PSX_AREA_ORDER ${prev} below)
    set(${out} psx_${below} PARENT_SCOPE)
  endif()
endfunction()

# psx_area_library(<area> [DEPS area-or-lib...] [PUBLIC_DEPS lib...])
# One static library psx_<area> from every C/C++ source in the current
# folder tree, linking the area below it and the given outside libraries.
# Globbing keeps each unit's CMake untouched as units are added.
#
# The names in DEPS that are areas are the areas this one may call and
# include, each below it: "may call" is that graph, not everything below.
# The build checks it (psx_area_deps_check); the other names in DEPS are
# outside libraries, linked privately.
#
# In the platform area, sources ending in _win32.cpp are built only for
# Windows, those ending in _posix.cpp everywhere else; EXCLUDE names sources
# (file names) this build leaves out.
function(psx_area_library area)
  cmake_parse_arguments(A "" "" "DEPS;PUBLIC_DEPS;EXCLUDE" ${ARGN})
  psx_area_below(${area} below)
  list(FIND PSX_AREA_ORDER ${area} own_index)
  set(area_deps)
  set(libs)
  foreach(dep ${A_DEPS})
    list(FIND PSX_AREA_ORDER ${dep} dep_index)
    if(dep_index LESS 0)
      list(APPEND libs ${dep})
    elseif(dep_index LESS own_index)
      list(APPEND area_deps ${dep})
    else()
      message(FATAL_ERROR "psx_area_library(${area}): ${dep} is not below ${area} in PSX_AREA_ORDER")
    endif()
  endforeach()
  set(A_DEPS ${libs})
  set_property(GLOBAL PROPERTY PSX_AREA_DEPS_${area} "${area_deps}")
  list(PREPEND A_PUBLIC_DEPS ${below})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # program entry points (*_main.cpp) belong to executables, not the library
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(area STREQUAL "platform" AND PSX_PLATFORM_OS STREQUAL "win32")
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  elseif(area STREQUAL "platform")
    list(FILTER srcs EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  foreach(name ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${name}$")
  endforeach()
  set(includes ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/runtime/include)
  if(area IN_LIST PSX_TOP_LEVEL_AREAS)
    # "<area>/..." from the top-level folder, for this area and those above
    list(APPEND includes ${CMAKE_SOURCE_DIR})
  endif()
  if(NOT srcs)
    # an area with headers only so far
    add_library(psx_${area} INTERFACE)
    target_include_directories(psx_${area} INTERFACE ${includes})
    target_link_libraries(psx_${area} INTERFACE ${A_PUBLIC_DEPS} ${A_DEPS})
    return()
  endif()
  add_library(psx_${area} STATIC ${srcs})
  target_include_directories(psx_${area} PUBLIC ${includes})
  target_link_libraries(psx_${area} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# psx_add_gtest(<name> SOURCES src... [LIBS lib...] [LOCK resource...] [SDL_THREAD_ERRORS])
# A GoogleTest program whose cases CTest lists one by one. Cases of programs
# that name one LOCK never run at the same time (a file they share).
# SDL_THREAD_ERRORS: the cases ask SDL for displays from threads that end,
# without SDL's video; the leak check is off for them under the sanitizers.
function(psx_add_gtest name)
  cmake_parse_arguments(T "SDL_THREAD_ERRORS" "" "SOURCES;LIBS;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GoogleTest's EXPECT macros expand to an if/else of their own
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  if(WIN32)
    # the environment and scratch-folder calls tests make for themselves
    target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/win_posix_shim.h)
  endif()
  set(props)
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_LOCK}")
  endif()
  if(T_SDL_THREAD_ERRORS AND PSX_SANITIZE)
    # SDL keeps the error text of a thread that asked it for a display
    # with no video subsystem up, and never frees it when that thread ends
    list(APPEND props ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  if(props)
    list(PREPEND props PROPERTIES)
  endif()
  # listing the cases starts the program once, under wine a matter of
  # seconds on a busy machine
  set(timeout)
  if(WIN32)
    set(timeout DISCOVERY_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${timeout}
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests ${props})
endfunction()

# psx_add_gl_test(<name> TEST <test> SOURCES src... [LIBS lib...] [SCREEN WxHxD] [ENV var=value...])
# A GoogleTest program run whole under a virtual X server with Mesa's
# software driver, as one CTest test. Not on Windows: no X server there.
function(psx_add_gl_test name)
  cmake_parse_arguments(T "" "TEST;SCREEN" "SOURCES;LIBS;ENV" ${ARGN})
  if(WIN32)
    return()
  endif()
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024x24)
  endif()
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_TEST} COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 ${T_SCREEN}" $<TARGET_FILE:${name}>)
  set(env "LIBGL_ALWAYS_SOFTWARE=1" ${T_ENV})
  if(PSX_SANITIZE)
    # X11 and Mesa keep allocations past SDL_Quit
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(${T_TEST} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# psx_add_bench(<name> SOURCES src... [LIBS lib...])
# A benchmark program in build/bench; built with everything, run by hand.
function(psx_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# psx_area_link_check(<area>)
# Links the whole of psx_<area> with nothing but the areas below it into a
# program that is never run: a call into a higher area (or into nothing)
# fails the build with the missing symbol's name.
function(psx_area_link_check area)
  get_target_property(kind psx_${area} TYPE)
  if(NOT kind STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  add_executable(psx_area_check_${area} ${CMAKE_SOURCE_DIR}/cmake/area_check_main.cpp)
  target_link_libraries(psx_area_check_${area} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,psx_${area}>")
  set_target_properties(psx_area_check_${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/area_check)
endfunction()

# psx_area_archives(<archives out> <targets out> <area>...)
# The archives of those areas that are static libraries, "|"-separated for a
# check script's -D argument, and their targets for its DEPENDS.
function(psx_area_archives archives_out libs_out)
  set(archives)
  set(libs)
  foreach(area ${ARGN})
    get_target_property(kind psx_${area} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND archives $<TARGET_FILE:psx_${area}>)
      list(APPEND libs psx_${area})
    endif()
  endforeach()
  string(REPLACE ";" "|" archives "${archives}")
  set(${archives_out} "${archives}" PARENT_SCOPE)
  set(${libs_out} ${libs} PARENT_SCOPE)
endfunction()

# psx_area_deps_check(<area>...)
# Fails the build when an area's archive calls a symbol another area's
# archive defines, or one of its sources includes a header of another
# area ("<area>/..."), and that area is not in its DEPS.
set(PSX_DEPS_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PsxCheckDeps.cmake)
function(psx_area_deps_check)
  set(archives)
  set(libs)
  set(area_deps)
  foreach(area ${ARGN})
    get_target_property(kind psx_${area} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND archives $<TARGET_FILE:psx_${area}>)
      list(APPEND libs psx_${area})
    else()
      list(APPEND archives -)
    endif()
    get_property(deps GLOBAL PROPERTY PSX_AREA_DEPS_${area})
    string(REPLACE ";" "," deps "${deps}")
    list(APPEND area_deps "${area}=${deps}")
  endforeach()
  string(REPLACE ";" "|" archive_arg "${archives}")
  string(REPLACE ";" "|" area_arg "${ARGN}")
  string(REPLACE ";" "|" deps_arg "${area_deps}")
  psx_area_source_dirs(dirs_arg ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/area_deps_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DAREAS=${area_arg}" "-DARCHIVES=${archive_arg}"
            "-DAREA_DEPS=${deps_arg}" "-DAREA_DIRS=${dirs_arg}" -DSTAMP=${stamp}
            -P ${PSX_DEPS_CHECK_SCRIPT}
    DEPENDS ${libs} ${PSX_DEPS_CHECK_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PsxCheckCommon.cmake
    COMMENT "Checking that each area calls and includes only the areas it declares"
    VERBATIM)
  add_custom_target(psx_area_deps_check ALL DEPENDS ${stamp})
endfunction()

# psx_weak_check(<area>...)
# Fails the build when an area library defines an unmangled weak symbol (W
# or V in nm; inline functions and templates of C++ are mangled and stay
# allowed, as do the compiler's DW.ref.* entries) or a source of ours asks
# for one. Whether a weak definition or
# its replacement ends up in the program depends on the link order.
set(PSX_WEAK_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PsxCheckWeak.cmake)
function(psx_weak_check)
  psx_area_archives(archive_arg libs ${ARGN})
  set(dirs ${CMAKE_SOURCE_DIR}/runtime ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/guest)
  if(EXISTS ${CMAKE_SOURCE_DIR}/launcher)
    list(APPEND dirs ${CMAKE_SOURCE_DIR}/launcher)
  endif()
  string(REPLACE ";" "|" dir_arg "${dirs}")
  set(stamp ${CMAKE_BINARY_DIR}/weak_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DARCHIVES=${archive_arg}" "-DSOURCE_DIRS=${dir_arg}"
            -DSTAMP=${stamp} -P ${PSX_WEAK_CHECK_SCRIPT}
    DEPENDS ${libs} ${PSX_WEAK_CHECK_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PsxCheckCommon.cmake
    COMMENT "Checking the area libraries for weak definitions"
    VERBATIM)
  add_custom_target(psx_weak_check ALL DEPENDS ${stamp})
endfunction()

# Units of the areas built and tested but not linked into the program,
# each waiting for the caller named here; every other unit must be linked.
# A unit that gets linked must leave the list.
set(PSX_UNITS_WAITING
  # the BIOS module builder (runtime/codegen) reads the profile; our code
  # generator (tools/codegen) already does
  config/bios_config.cpp
  # the mod runtime: its resident disc cache feeds the drive, its native
  # mod interface plays private voices
  devices/cdrom/cdrom_resident.cpp
  devices/spu/spu_private.cpp
  # title-specific hooks of the mod runtime note their ordering tables
  core/title_intro_ot.cpp
  # the mod runtime's native mod interface offers the widescreen entries
  host/video/mod_ws_forwarders.cpp
  # the guest services of the native mod interface: the resident disc
  # cache's reads and the built-in enhancement plug-ins call them
  mods/mod_guest_services.cpp
  # the inspection server: address-range lists, stepping and breakpoints
  diagnostics/trace_ranges.cpp
  interp/interp_stepping.cpp
  # a presenter would run the frame blend and the flash guard once per
  # output frame; none does yet
  host/filters/frame_blend.cpp
  host/filters/flash_guard.cpp
)
# Left out by design: the Win32 halves of the platform, the CHD codecs'
# and WebP decoder's stand-ins of the Windows cross build, and the netplay transport (lobby
# client, ICE hub, session scheduler, BIOS settlement of a match).
set(PSX_UNITS_EXEMPT
  "^platform/.*_win32\\.cpp$|^devices/chd/chd_codecs_none\\.cpp$|^textures/texture_image_webp_none\\.cpp$|^state/(psx_lobby_client|netplay_ice_hub|psx_netplay_sched|netplay_bios_settle)\\.cpp$")

# psx_program_link_check(<program>)
# The program's link writes a map; after each link the map is checked:
# every unit of the areas must be linked, or waiting, or exempt (above).
set(PSX_LINKED_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PsxCheckLinked.cmake)
function(psx_program_link_check program)
  set(map ${CMAKE_BINARY_DIR}/${program}.map)
  target_link_options(${program} PRIVATE "LINKER:-Map=${map}")
  string(REPLACE ";" "|" areas "${PSX_AREA_ORDER}")
  psx_area_source_dirs(dirs ${PSX_AREA_ORDER})
  string(REPLACE ";" "|" waiting "${PSX_UNITS_WAITING}")
  set(stamp ${CMAKE_BINARY_DIR}/${program}_link_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} "-DAREA_DIRS=${dirs}" "-DAREAS=${areas}"
            "-DWAITING=${waiting}" "-DEXEMPT=${PSX_UNITS_EXEMPT}" -DSTAMP=${stamp} -P ${PSX_LINKED_CHECK_SCRIPT}
    DEPENDS ${program} ${PSX_LINKED_CHECK_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PsxArea.cmake
    COMMENT "Checking that ${program} links every unit of the areas"
    VERBATIM)
  add_custom_target(${program}_link_check ALL DEPENDS ${stamp})
endfunction()

# psx_sub_areas(<area> SUB <folder> [DEPS <folder>...] [SUB ...])
# An area split into sub-area folders: each folder names the other folders
# of the area its sources may include. The build checks it (every include
# of "<area>/<folder>/..." from another folder must be declared there, and
# every source sits in a declared folder).
set(PSX_SUBAREA_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PsxCheckSubareas.cmake)
function(psx_sub_areas area)
  set(rules)
  set(rule)
  set(in_deps OFF)
  foreach(word ${ARGN})
    if(word STREQUAL "SUB")
      if(rule)
        list(APPEND rules "${rule}")
      endif()
      set(rule)
      set(in_deps OFF)
    elseif(word STREQUAL "DEPS")
      set(in_deps ON)
    elseif(NOT rule)
      set(rule "${word}:")
    elseif(in_deps)
      if(rule MATCHES ":$")
        string(APPEND rule "${word}")
      else()
        string(APPEND rule ",${word}")
      endif()
    else()
      message(FATAL_ERROR "psx_sub_areas: '${word}' after SUB ${rule} is neither DEPS nor SUB")
    endif()
  endforeach()
  if(rule)
    list(APPEND rules "${rule}")
  endif()
  string(REPLACE ";" "|" rule_arg "${rules}")
  psx_area_source_dir(${area} root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.c ${root}/*.cpp ${root}/*.h ${root}/*.hpp)
  set(stamp ${CMAKE_BINARY_DIR}/subarea_check_${area}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/runtime -DAREA=${area} "-DRULES=${rule_arg}"
            -DSTAMP=${stamp} -P ${PSX_SUBAREA_CHECK_SCRIPT}
    DEPENDS ${sources} ${PSX_SUBAREA_CHECK_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PsxCheckCommon.cmake
            ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking the includes between the sub-areas of ${area}"
    VERBATIM)
  add_custom_target(psx_subarea_check_${area} ALL DEPENDS ${stamp})
  add_dependencies(psx_${area} psx_subarea_check_${area})
endfunction()
