# The scripted-input, controller-port and card, and sound and movie commands
# over loopback sockets against the real units.
psx_add_gtest(test_debug_io_cmds SOURCES debug_input_test.cpp debug_sio_cards_test.cpp debug_sound_test.cpp
              LIBS psx_runtime)
