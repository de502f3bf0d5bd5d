# The whole program: the demo run in this process (one run per process, so
# one CTest test per case with the settings it needs), and the start-up
# failures of the program itself, each a child process of a copy.
if(TARGET psx_gen_demo_game)
  pkg_check_modules(PSX_STARTUP_STB REQUIRED IMPORTED_TARGET stb)
  add_executable(test_host_startup_demo startup/startup_demo_test.cpp)
  target_link_libraries(test_host_startup_demo PRIVATE psx_gen_openbios psx_gen_demo_game psx_runtime
                        PkgConfig::PSX_STARTUP_STB GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_startup_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/guest/demo)
  # beside the program: the bundled BIOS is looked for beside the executable
  set_target_properties(test_host_startup_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_compile_definitions(test_host_startup_demo PRIVATE
    DEMO_PROGRAM="${CMAKE_BINARY_DIR}/bin/kelvanite"
    DEMO_GAME_TOML="${CMAKE_BINARY_DIR}/bin/game.toml")
  add_dependencies(test_host_startup_demo kelvanite demo_disc guest_bios_bundled)

  # a second disc of the demo's title: the same program and a file more
  set(disc2_tree ${CMAKE_BINARY_DIR}/tests/fixtures/demo_disc2)
  set(disc2 ${CMAKE_BINARY_DIR}/tests/fixtures/demo_disc2.iso)
  add_custom_command(OUTPUT ${disc2}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${disc2_tree}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${disc2_tree}
    COMMAND sh -c "printf 'BOOT = cdrom:\\\\KLVN_000.01;1\\r\\nTCB = 4\\r\\nEVENT = 10\\r\\nSTACK = 801FFF00\\r\\n' > '${disc2_tree}/SYSTEM.CNF'"
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/bin/demo/KLVN_000.01 ${disc2_tree}/
    COMMAND sh -c "head -c 262144 /dev/zero > '${disc2_tree}/DISC2.DAT'"
    COMMAND genisoimage -quiet -V KELVANITE_DEMO_2 -sysid PLAYSTATION -o ${disc2} ${disc2_tree}
    DEPENDS demo_exe_copy
    COMMENT "The demo title's second disc"
    VERBATIM)
  add_custom_target(demo_disc2 DEPENDS ${disc2})
  add_dependencies(test_host_startup_demo demo_disc2)
  target_compile_definitions(test_host_startup_demo PRIVATE
    DEMO_DISC1="${CMAKE_BINARY_DIR}/bin/demo/kelvanite_demo.cue" DEMO_DISC2="${disc2}"
    DEMO_EXE="${CMAKE_BINARY_DIR}/bin/demo/KLVN_000.01")

  set(result ${CMAKE_BINARY_DIR}/tests/startup_demo_native.txt)
  set(frames 240)
  add_test(NAME host_startup_demo_headless
           COMMAND test_host_startup_demo --gtest_filter=DemoHeadless.RunsItsFrames*)
  set_tests_properties(host_startup_demo_headless PROPERTIES
    ENVIRONMENT "PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames};DEMO_RESULT_OUT=${result}"
    FIXTURES_SETUP startup_demo_native)
  add_test(NAME host_startup_demo_interp
           COMMAND test_host_startup_demo --gtest_filter=DemoHeadless.RunsItsFrames*)
  set_tests_properties(host_startup_demo_interp PROPERTIES
    ENVIRONMENT "PSX_FORCE_INTERP=1;PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames};DEMO_RESULT_CMP=${result}"
    FIXTURES_REQUIRED startup_demo_native)
  add_test(NAME host_startup_demo_idle_skip
           COMMAND test_host_startup_demo --gtest_filter=DemoHeadless.RunsItsFrames*)
  set_tests_properties(host_startup_demo_idle_skip PROPERTIES
    ENVIRONMENT "PSX_IDLE_SKIP=1;PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames};DEMO_RESULT_CMP=${result}"
    FIXTURES_REQUIRED startup_demo_native)
  add_test(NAME host_startup_demo_pad
           COMMAND test_host_startup_demo --gtest_filter=DemoHeadless.ThePad*)
  set_tests_properties(host_startup_demo_pad PROPERTIES
    ENVIRONMENT "PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames}")
  add_test(NAME host_startup_demo_mod_probe
           COMMAND test_host_startup_demo --gtest_filter=DemoHeadless.AModPlansProbe*)
  set_tests_properties(host_startup_demo_mod_probe PROPERTIES
    ENVIRONMENT "PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames}")

  # The hidden window under a real X server, and on SDL's dummy video
  # driver. X11, D-Bus and Mesa keep allocations past SDL_Quit that
  # LeakSanitizer reports from unloaded modules, so the sanitizer build
  # checks leaks of the window path on the dummy driver only.
  find_program(PSX_XVFB_RUN xvfb-run REQUIRED)
  set(xvfb_env "PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames}")
  if(PSX_SANITIZE)
    list(APPEND xvfb_env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  # one case of the demo under the X server: test name, case, environment
  function(psx_demo_xvfb_case name case)
    add_test(NAME host_startup_demo_${name}
             COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                     $<TARGET_FILE:test_host_startup_demo> --gtest_filter=DemoWindow.${case})
    set_tests_properties(host_startup_demo_${name} PROPERTIES ENVIRONMENT "${ARGN}")
  endfunction()
  set(shot ${CMAKE_BINARY_DIR}/tests/startup_demo_software_shot.rgb)
  set(gl_env "${xvfb_env};DEMO_RENDERER=opengl;LIBGL_ALWAYS_SOFTWARE=1;DEMO_SHOT_CMP=${shot}")
  psx_demo_xvfb_case(window_xvfb_screenshot TheScreenshot* "${xvfb_env};DEMO_SHOT_OUT=${shot}")
  set_tests_properties(host_startup_demo_window_xvfb_screenshot PROPERTIES
    FIXTURES_SETUP startup_demo_software_shot)
  # the same screenshot from the OpenGL renderer's window on Mesa's
  # software rasteriser
  psx_demo_xvfb_case(window_xvfb_opengl_screenshot TheScreenshot* "${gl_env}")
  # the title's post effects over the OpenGL window's picture
  psx_demo_xvfb_case(window_xvfb_opengl_post_effects PostEffects* "${gl_env}")
  # and from the hidden context of --headless-opengl, which presents the same way
  psx_demo_xvfb_case(hidden_opengl_screenshot TheScreenshot* "${gl_env};DEMO_WINDOW_MODE=--headless-opengl")
  # the same with the OpenGL render thread, and with its present thread
  psx_demo_xvfb_case(hidden_opengl_render_thread_screenshot TheScreenshot*
                     "${gl_env};DEMO_WINDOW_MODE=--headless-opengl;DEMO_VIDEO=render_thread = true")
  psx_demo_xvfb_case(hidden_opengl_present_thread_screenshot TheScreenshot*
                     "${gl_env};DEMO_WINDOW_MODE=--headless-opengl;DEMO_VIDEO=render_thread = true,present_thread = true")
  # a render pass every frame under hold-mode blending at 120 presents/s
  psx_demo_xvfb_case(window_xvfb_opengl_render_pass ARenderPass*
                     "${xvfb_env};DEMO_RENDERER=opengl;LIBGL_ALWAYS_SOFTWARE=1;PSX_RENDER_PASS_VERIFY=1")
  set_tests_properties(host_startup_demo_window_xvfb_opengl_screenshot host_startup_demo_window_xvfb_opengl_post_effects
                       host_startup_demo_hidden_opengl_screenshot host_startup_demo_hidden_opengl_render_thread_screenshot
                       host_startup_demo_hidden_opengl_present_thread_screenshot
                       PROPERTIES FIXTURES_REQUIRED startup_demo_software_shot)
  # the inspection server's screenshot from inside the run, on the software
  # path and on the OpenGL renderer
  psx_demo_xvfb_case(window_xvfb_screenshot_command ACommandScreenshot* "${xvfb_env}")
  psx_demo_xvfb_case(window_xvfb_opengl_screenshot_command ACommandScreenshot*
                     "${xvfb_env};DEMO_RENDERER=opengl;LIBGL_ALWAYS_SOFTWARE=1")
  # the Vulkan renderer's window on lavapipe with the validation layer, and
  # the same command with no Vulkan device, against the software window's VRAM
  set(vk_frames 300)
  set(vram ${CMAKE_BINARY_DIR}/tests/startup_demo_software_vram.txt)
  set(vk_sw_env "PSX_FRAME_LIMIT=${vk_frames};DEMO_FRAMES=${vk_frames};DEMO_RESULT_OUT=${vram}")
  set(vk_env "PSX_FRAME_LIMIT=${vk_frames};DEMO_FRAMES=${vk_frames};DEMO_RESULT_CMP=${vram};DEMO_RENDERER=vulkan")
  if(PSX_SANITIZE)
    list(APPEND vk_sw_env "ASAN_OPTIONS=detect_leaks=0")
    list(APPEND vk_env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  psx_demo_xvfb_case(window_xvfb_software_vram EndsWithTheSoftwareRunsVram "${vk_sw_env}")
  set_tests_properties(host_startup_demo_window_xvfb_software_vram PROPERTIES FIXTURES_SETUP startup_demo_software_vram)
  psx_demo_xvfb_case(window_xvfb_vulkan_vram EndsWithTheSoftwareRunsVram
                     "${vk_env};VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json;VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation")
  psx_demo_xvfb_case(window_xvfb_vulkan_fallback EndsWithTheSoftwareRunsVram
                     "${vk_env};VK_ICD_FILENAMES=/nonexistent/no_icd.json;DEMO_VK_EXPECT=fallback")
  set_tests_properties(host_startup_demo_window_xvfb_vulkan_vram host_startup_demo_window_xvfb_vulkan_fallback
                       PROPERTIES FIXTURES_REQUIRED startup_demo_software_vram)
  # the message box and the volume bar drawn over the OpenGL window
  set(osd_env "PSX_FRAME_LIMIT=130;DEMO_FRAMES=130;DEMO_RENDERER=opengl;LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    list(APPEND osd_env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  psx_demo_xvfb_case(window_xvfb_opengl_osd_volume TheVolumeKey* "${osd_env}")
  # the in-game menu over the OpenGL window, on a title of two discs
  set(menu_env "PSX_FRAME_LIMIT=360;DEMO_FRAMES=360;DEMO_RENDERER=opengl;LIBGL_ALWAYS_SOFTWARE=1")
  if(PSX_SANITIZE)
    list(APPEND menu_env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  # (a 1080-line screen gives the window 720 lines)
  add_test(NAME host_startup_demo_window_xvfb_opengl_game_menu
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:test_host_startup_demo>
                   --gtest_filter=DemoWindow.TheGameMenuOverTheOpenGLWindowChangesTheDisc)
  set_tests_properties(host_startup_demo_window_xvfb_opengl_game_menu PROPERTIES ENVIRONMENT "${menu_env}")
  # one case of the demo's window on SDL's dummy video driver: test name,
  # case, frames, then more settings
  function(psx_demo_window_case name case frames)
    add_test(NAME host_startup_demo_window_dummy_${name}
             COMMAND test_host_startup_demo --gtest_filter=DemoWindow.${case})
    set(env SDL_VIDEODRIVER=dummy PSX_FRAME_LIMIT=${frames} DEMO_FRAMES=${frames} ${ARGN})
    set_tests_properties(host_startup_demo_window_dummy_${name} PROPERTIES ENVIRONMENT "${env}")
  endfunction()
  psx_demo_window_case(rewind RewindStepsBackToTheExactStates 400 PSX_REWIND=1 PSX_REWIND_INTERVAL=1)
  psx_demo_window_case(rewind_edges RewindToTheOldestAndTheNewestSnapshotRunsOn 730 PSX_REWIND=1)
  psx_demo_window_case(no_freeze_dump AWindowedRunWritesNoFreezeDump 600)
  psx_demo_window_case(two_discs CtrlCGoesToTheNextDiscAndBack 560)
  psx_demo_window_case(osd_volume TheVolumeKeyShowsTheBarAndTheMessageBox 130)
  psx_demo_window_case(host_button TheServersHostButtonReachesThePad 400)
  foreach(case TheScreenshotEqualsTheDisplayedPicture TheToneReachesTheAudioDevice)
    add_test(NAME host_startup_demo_window_dummy_${case}
             COMMAND test_host_startup_demo --gtest_filter=DemoWindow.${case})
    set_tests_properties(host_startup_demo_window_dummy_${case} PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;PSX_FRAME_LIMIT=${frames};DEMO_FRAMES=${frames}")
  endforeach()

  add_executable(test_host_startup_failures startup/startup_failures_test.cpp
                 startup/setup_selfcheck_test.cpp)
  target_link_libraries(test_host_startup_failures PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(test_host_startup_failures PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(test_host_startup_failures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_host_startup_failures PRIVATE
    KELVANITE_PROGRAM="$<TARGET_FILE:kelvanite>"
    KELVANITE_SETUP_HOST="$<TARGET_FILE:kelvanite_setup_host>"
    DEMO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(test_host_startup_failures kelvanite kelvanite_setup_host demo_disc demo_exe_copy)
  gtest_discover_tests(test_host_startup_failures DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests TEST_FILTER -StartupWindow.*)
  # the game window's cases need an X server of a known size
  add_test(NAME host_startup_window_xvfb
           COMMAND ${PSX_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   $<TARGET_FILE:test_host_startup_failures> --gtest_filter=StartupWindow.*
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(PSX_SANITIZE)
    # D-Bus keeps an allocation of the X11 path past SDL_Quit (see above)
    set_tests_properties(host_startup_window_xvfb PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
