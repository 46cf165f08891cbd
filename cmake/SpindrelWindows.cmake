# Windows builds with MinGW-w64. Debian's JUCE uses the system's zlib, libpng, libjpeg, FLAC and
# Vorbis instead of its bundled copies. Here zlib, libpng and libjpeg are static libraries (the
# last two built by scripts/build-windows.sh), the audio codecs nobody here reads are left out,
# and every program links its runtime statically, so the module needs nothing beside Windows' own
# DLLs.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

add_library(SpindrelWindowsLibraries INTERFACE)
target_include_directories(SpindrelWindowsLibraries BEFORE INTERFACE
    ${CMAKE_CURRENT_LIST_DIR}/windows-include)
target_compile_definitions(SpindrelWindowsLibraries INTERFACE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
target_link_libraries(SpindrelWindowsLibraries INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)

# The module's version resource (cmake/SpindrelMetadata.cmake) is compiled by MinGW's windres.
enable_language(RC)

# Programs built here that the build itself runs (tools/moduleinfo on the module) run under Wine,
# in a prefix of the build tree's own and without a display.
find_program(SPINDREL_WINE wine REQUIRED)
set(SPINDREL_WINDOWS_RUNNER "${CMAKE_COMMAND}" -E env --unset=DISPLAY
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
    "${SPINDREL_WINE}")
