# Profile-guided builds of the program, which the code generator host runs
# when the player asks to optimise: PSX_PGO=generate instruments every C
# and C++ unit (a training run of the program writes its profile into
# PSX_PGO_DIR), PSX_PGO=use builds with that profile. Code the training run
# never reached is optimised as usual.
set(PSX_PGO "" CACHE STRING "Profile-guided build step: empty, generate or use")
set(PSX_PGO_DIR "${CMAKE_BINARY_DIR}/pgo" CACHE PATH "Where the training run writes its profile")
if(PSX_PGO STREQUAL "")
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_C_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "PSX_PGO needs gcc (this build uses ${CMAKE_CXX_COMPILER_ID})")
endif()
if(PSX_PGO STREQUAL "generate")
  # threads update the counters at once
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fprofile-generate=${PSX_PGO_DIR};-fprofile-update=atomic>")
  add_link_options(-fprofile-generate=${PSX_PGO_DIR})
elseif(PSX_PGO STREQUAL "use")
  # the setting stays: a later rebuild of regenerated code goes on with the
  # old profile, whose counts then no longer fit every function (gcc's
  # default makes that an error)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-fprofile-use=${PSX_PGO_DIR};-fprofile-partial-training;-Wno-missing-profile;-Wno-error=coverage-mismatch>")
else()
  message(FATAL_ERROR "PSX_PGO must be empty, generate or use (not ${PSX_PGO})")
endif()
