# Copies the runtime's headers into <dest>/include (keeping their folders)
# and writes <dest>/include/overlay_codegen_hash.h with the code generator
# key of this runtime. Run with -DSRC=<runtime dir> -DDEST=<toolchain dir>
# -DKEY=<the build's overlay_codegen_key.h>.
file(GLOB_RECURSE headers RELATIVE ${SRC} ${SRC}/*.h)
foreach(h ${headers})
  get_filename_component(dir ${DEST}/include/${h} DIRECTORY)
  file(COPY ${SRC}/${h} DESTINATION ${dir})
endforeach()
file(STRINGS ${KEY} line REGEX "#define OVERLAY_CODEGEN_HASH ")
string(REGEX REPLACE ".*OVERLAY_CODEGEN_HASH (0x[0-9A-Fa-f]+)u.*" "\\1" hash "${line}")
file(WRITE ${DEST}/include/overlay_codegen_hash.h.new "#define PSX_OVERLAY_CODEGEN_HASH ${hash}\n")
file(COPY_FILE ${DEST}/include/overlay_codegen_hash.h.new ${DEST}/include/overlay_codegen_hash.h ONLY_IF_DIFFERENT)
file(REMOVE ${DEST}/include/overlay_codegen_hash.h.new)
