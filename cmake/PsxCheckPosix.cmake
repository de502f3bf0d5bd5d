# cmake -DNM=<nm> -DARCHIVES=<a|b|...> -DRUNTIME=<runtime folder> [-DSTAMP=<file>] -P PsxCheckPosix.cmake
# Only runtime/platform speaks to the operating system. Lists every POSIX
# function the archives call and every source outside runtime/platform that
# includes a POSIX header; fails when there is any, else touches STAMP.
# (pthread_* and nanosleep are not listed: the C++ library's inline mutexes,
# threads and std::this_thread::sleep_for call them on this target; their
# headers in a source of ours are.)
cmake_policy(SET CMP0057 NEW)
string(REPLACE "|" ";" archives "${ARCHIVES}")
set(posix_calls
  access chdir chmod close closedir dlclose dlerror dlopen dlsym dup dup2 execl execlp execv execve
  execvp fchmod fcntl fdatasync fork fstat fsync ftruncate getcwd getpid getppid gettimeofday
  isatty kill link lseek lstat mkdir mkdtemp mkfifo mkstemp mmap mprotect munmap open
  opendir pipe poll popen pclose posix_spawn posix_spawnp putenv read readdir readlink
  rmdir setenv sigaction sigaltstack sleep stat symlink sysconf truncate umask unlink unsetenv
  usleep waitpid write clock_gettime clock_nanosleep)
set(found)
foreach(archive ${archives})
  execute_process(COMMAND ${NM} -u ${archive} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "POSIX check: cannot read ${archive} with ${NM}")
  endif()
  get_filename_component(lib ${archive} NAME)
  string(REPLACE "\n" ";" lines "${out}")
  set(member "")
  foreach(line ${lines})
    if(line MATCHES "^(.+):$")
      set(member ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ *U +(__imp_)?([^ ]+)$")
      set(symbol ${CMAKE_MATCH_2})
      # the C runtime's underscored names (_open, _getpid) are the same calls
      string(REGEX REPLACE "^_" "" bare "${symbol}")
      if(bare IN_LIST posix_calls)
        list(APPEND found "${lib}(${member}): calls ${symbol}")
      endif()
    endif()
  endforeach()
endforeach()
set(posix_headers
  "unistd\\.h|pthread\\.h|dirent\\.h|fcntl\\.h|dlfcn\\.h|spawn\\.h|ucontext\\.h|semaphore\\.h|sched\\.h"
  "|poll\\.h|termios\\.h|sys/[a-z_]+\\.h|netinet/[a-z_]+\\.h|arpa/[a-z_]+\\.h")
string(REPLACE ";" "" posix_headers "${posix_headers}")
include(${CMAKE_CURRENT_LIST_DIR}/PsxCheckCommon.cmake)
psx_check_sources(found "^[ \t]*#[ \t]*include[ \t]*<(${posix_headers})>" "" "^${RUNTIME}/platform/" ${RUNTIME})
psx_check_verdict("${found}" "POSIX calls outside runtime/platform; add them to the platform layer instead")
