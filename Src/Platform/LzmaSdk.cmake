# The LZMA SDK comes as C sources only (Debian lzma-dev, under <include>/lzma): it is compiled
# from where it is installed into a library of its own. LzFindMt is not shipped, hence _7ZIP_ST.
find_path(QOR_LZMASDK_DIR LzmaEnc.c PATH_SUFFIXES lzma REQUIRED
          DOC "Folder of the LZMA SDK sources (LzmaEnc.c, LzmaDec.c, LzFind.c)")
add_library(lzmasdk STATIC
  ${QOR_LZMASDK_DIR}/LzmaEnc.c
  ${QOR_LZMASDK_DIR}/LzmaDec.c
  ${QOR_LZMASDK_DIR}/LzFind.c
  # The sequential-read helpers that the SDK declares but ships in a file Debian leaves out.
  ${CMAKE_CURRENT_LIST_DIR}/Src/Compression/Lzma/SeqInStream.c)
target_compile_definitions(lzmasdk PUBLIC _7ZIP_ST)
# Third-party code: its warnings are not ours to fix.
set_source_files_properties(${QOR_LZMASDK_DIR}/LzmaEnc.c ${QOR_LZMASDK_DIR}/LzmaDec.c ${QOR_LZMASDK_DIR}/LzFind.c
                            PROPERTIES COMPILE_OPTIONS -w)
# Users include the SDK as <lzma/LzmaDec.h>: the folder itself is never on the include path,
# since its generic names (Types.h) would shadow others.
get_filename_component(QOR_LZMASDK_INCLUDE_ROOT ${QOR_LZMASDK_DIR} DIRECTORY)
target_include_directories(lzmasdk SYSTEM PUBLIC ${QOR_LZMASDK_INCLUDE_ROOT})
target_include_directories(lzmasdk PRIVATE ${QOR_LZMASDK_DIR})
