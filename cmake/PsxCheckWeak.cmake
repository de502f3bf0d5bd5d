# cmake -DNM=<nm> -DARCHIVES=<a|b|...> -DSOURCE_DIRS=<d|...> [-DSTAMP=<file>] -P PsxCheckWeak.cmake
# Lists every unmangled weak symbol the archives define and every source
# line asking for one; fails when there is any, else touches STAMP.
string(REPLACE "|" ";" archives "${ARCHIVES}")
string(REPLACE "|" ";" dirs "${SOURCE_DIRS}")
set(found)
foreach(archive ${archives})
  execute_process(COMMAND ${NM} -g --defined-only ${archive}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "weak check: cannot read ${archive} with ${NM}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-fA-F]* +[WVwv] +([^ ]+)$")
      set(name ${CMAKE_MATCH_1})
      # C++ vague linkage (mangled names), the compiler's exception-table
      # references (DW.ref.*) and its own helpers (reserved names with two
      # leading underscores, e.g. clang's __clang_call_terminate) are not
      # definitions of ours
      if(NOT name MATCHES "^_Z" AND NOT name MATCHES "^DW\\.ref\\." AND NOT name MATCHES "^__")
        get_filename_component(lib ${archive} NAME)
        list(APPEND found "${lib}: weak definition of ${name}")
      endif()
    endif()
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/PsxCheckCommon.cmake)
psx_check_sources(found "__attribute__ *\\(\\( *(__)?weak|#[ \t]*pragma[ \t]+weak" "asks for a weak symbol: " "" ${dirs})
psx_check_verdict("${found}" "weak definitions are not allowed; install a row in the caller's hook table instead")
