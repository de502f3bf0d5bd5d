# Copies the runtime's headers into <dest>/include (keeping their folders)
# and writes <dest>/include/overlay_codegen_hash.h with the code generator
# hash of this runtime. Run with -DSRC=<runtime dir> -DDEST=<toolchain dir>.
file(GLOB_RECURSE headers RELATIVE ${SRC} ${SRC}/*.h)
foreach(h ${headers})
  get_filename_component(dir ${DEST}/include/${h} DIRECTORY)
  file(COPY ${SRC}/${h} DESTINATION ${dir})
endforeach()
file(STRINGS ${SRC}/overlay/overlay_cache_paths.h line REGEX "#define OVERLAY_CODEGEN_HASH ")
string(REGEX REPLACE ".*OVERLAY_CODEGEN_HASH (0x[0-9A-Fa-f]+)u.*" "\\1" hash "${line}")
file(WRITE ${DEST}/include/overlay_codegen_hash.h.new "#define PSX_OVERLAY_CODEGEN_HASH ${hash}\n")
file(COPY_FILE ${DEST}/include/overlay_codegen_hash.h.new ${DEST}/include/overlay_codegen_hash.h ONLY_IF_DIFFERENT)
file(REMOVE ${DEST}/include/overlay_codegen_hash.h.new)
