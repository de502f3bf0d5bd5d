# Replacement image probe and decode on images made in the test.
if(WIN32)
  psx_add_gtest(test_texture_image SOURCES texture_image_test.cpp LIBS psx_textures PkgConfig::PSX_STB)
else()
  pkg_check_modules(PSXIMG_WEBP REQUIRED IMPORTED_TARGET libwebp)
  psx_add_gtest(test_texture_image SOURCES texture_image_test.cpp LIBS psx_textures PkgConfig::PSX_STB PkgConfig::PSXIMG_WEBP)
  target_compile_definitions(test_texture_image PRIVATE TEXTURE_TEST_WEBP=1)
endif()
