# Overlay modules: names and manifests, the contract's callbacks, the cache
# scan, module loading and the candidate table.
psx_add_gtest(test_overlay_manifest SOURCES overlay_manifest_test.cpp LIBS psx_runtime psx_codegen_key)
psx_overlay_test(test_overlay_callbacks SOURCES overlay_callbacks_test.cpp overlay_support.cpp)
psx_overlay_test(test_overlay_cache SOURCES overlay_cache_test.cpp overlay_support.cpp)
psx_overlay_test(test_overlay_load SOURCES overlay_load_test.cpp overlay_support.cpp)
