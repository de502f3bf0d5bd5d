# A translated (and an interpreted) guest program polls the pad through the
# port registers; the host injects the sample and reads the reply in RAM.
psx_add_guest_program(sio_pad_poll SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/sio/pad_poll.c)
psx_add_harness_test(test_sio_guest GUEST sio_pad_poll SOURCES sio/sio_guest_test.cpp)
psx_add_guest_program(sio_pad_timing SOURCES ${CMAKE_SOURCE_DIR}/tests/guest/sio/pad_timing.c)
psx_add_harness_test(test_sio_guest_timing GUEST sio_pad_timing SOURCES sio/sio_guest_timing_test.cpp)
