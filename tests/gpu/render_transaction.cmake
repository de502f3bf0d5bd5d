# The render-pass transaction, stereo pairs and projection replay on the
# real machine, with a stand-in for the renderer's pass entry points.
psx_add_gtest(test_gpu_render_transaction SOURCES render_transaction_test.cpp render_stereo_test.cpp
  render_projection_test.cpp LIBS psx_cg_harness)
