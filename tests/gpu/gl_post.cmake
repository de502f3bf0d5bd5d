# The post-effect pipeline on a real driver: the chains over the presented
# picture against the software back end's picture of the same stream.
psx_add_gl_test(test_gl_post TEST gpu_gl_post_xvfb SOURCES gl_post_test.cpp LIBS psx_gpu)
