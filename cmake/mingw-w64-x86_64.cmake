# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
# SPINDREL_WINDOWS_PREFIX names a folder of our own static libraries (libpng, libjpeg) that is
# searched beside the MinGW sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compile projects need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPINDREL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
if(SPINDREL_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${SPINDREL_WINDOWS_PREFIX})
endif()

# Programs (juceaide among them) run on the build machine; libraries and headers come from the
# sysroot and our prefix; packages from both, so that the build machine's JUCE package is found.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
