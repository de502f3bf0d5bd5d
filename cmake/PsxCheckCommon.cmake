# Shared by the build's check scripts (cmake -P): the source scan and the
# verdict.

# psx_check_sources(<found var> <line regex> <label> <skip regex> <dir>...)
# Appends "<source>: <label><line>" to <found var> for every line of the
# C, C++ and assembly sources under the folders that matches the regex;
# sources whose path matches the skip regex (when not empty) are passed by.
function(psx_check_sources found_var regex label skip)
  set(found ${${found_var}})
  foreach(dir ${ARGN})
    file(GLOB_RECURSE sources ${dir}/*.c ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp ${dir}/*.S)
    foreach(src ${sources})
      if(skip AND src MATCHES "${skip}")
        continue()
      endif()
      file(STRINGS ${src} hits REGEX "${regex}")
      foreach(hit ${hits})
        string(STRIP "${hit}" hit)
        list(APPEND found "${src}: ${label}${hit}")
      endforeach()
    endforeach()
  endforeach()
  set(${found_var} ${found} PARENT_SCOPE)
endfunction()

# psx_check_verdict(<found list> <message>)
# Fails with the message and one finding a line when there is any, else
# touches STAMP (when given).
function(psx_check_verdict found message)
  if(found)
    string(REPLACE ";" "\n  " report "${found}")
    message(FATAL_ERROR "${message}:\n  ${report}")
  endif()
  if(STAMP)
    file(TOUCH ${STAMP})
  endif()
endfunction()
