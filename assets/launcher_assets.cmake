# The launcher's files beside the program, made at build time:
# <bin>/assets/img/*.tga drawn from the text sources in assets/img, and
# <bin>/assets/fonts copied from the Debian font packages under the names
# the launcher asks for (a font whose package is missing is left out: the
# launcher then falls back to its built-in font).
set(psx_assets ${CMAKE_BINARY_DIR}/bin/assets)
set(psx_launcher_asset_files)
file(GLOB psx_art_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/img/*.art)
foreach(src ${psx_art_sources})
  get_filename_component(stem ${src} NAME_WE)
  set(out ${psx_assets}/img/${stem}.tga)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${psx_assets}/img
    COMMAND psx_make_launcher_art ${src} ${out}
    DEPENDS psx_make_launcher_art ${src}
    COMMENT "Drawing launcher picture ${stem}.tga")
  list(APPEND psx_launcher_asset_files ${out})
endforeach()
# name beside the program | file of the Debian package
set(psx_fonts
  "LatoLatin-Regular.ttf|/usr/share/fonts/truetype/lato/Lato-Regular.ttf"
  "NotoSansSymbols2-Regular.ttf|/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"
  "NotoSansJP-Subset.ttf|/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
foreach(row ${psx_fonts})
  string(REPLACE "|" ";" parts ${row})
  list(GET parts 0 name)
  list(GET parts 1 from)
  if(EXISTS ${from})
    add_custom_command(OUTPUT ${psx_assets}/fonts/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${psx_assets}/fonts
      COMMAND ${CMAKE_COMMAND} -E copy ${from} ${psx_assets}/fonts/${name}
      DEPENDS ${from}
      COMMENT "Copying launcher font ${name}")
    list(APPEND psx_launcher_asset_files ${psx_assets}/fonts/${name})
  else()
    message(STATUS "launcher font ${name}: ${from} is missing (tools/setup.sh installs it)")
  endif()
endforeach()
add_custom_target(launcher_assets ALL DEPENDS ${psx_launcher_asset_files})
