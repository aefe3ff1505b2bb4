# Cross-compiles for 64-bit Windows with mingw-w64 and its posix thread model (std::thread and
# std::mutex need it). Serves the dependency builds of scripts/windows-deps.sh and the project's
# own Windows build:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTESSUN_WINDOWS_PREFIX=build-windows/deps/prefix
#
# TESSUN_WINDOWS_PREFIX (cache variable, or the environment variable of that name) names the
# prefix the Windows libraries were installed into; it is searched as well as mingw-w64's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSUN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSUN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSUN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSUN_MINGW_TRIPLET}-windres)

if(NOT DEFINED TESSUN_WINDOWS_PREFIX AND DEFINED ENV{TESSUN_WINDOWS_PREFIX})
    set(TESSUN_WINDOWS_PREFIX "$ENV{TESSUN_WINDOWS_PREFIX}")
endif()
set(TESSUN_WINDOWS_PREFIX "${TESSUN_WINDOWS_PREFIX}" CACHE PATH
    "Prefix holding the static Windows libraries (scripts/windows-deps.sh)")
# try_compile projects get a toolchain of their own and must see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSUN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSUN_MINGW_TRIPLET})
if(TESSUN_WINDOWS_PREFIX)
    get_filename_component(TESSUN_WINDOWS_PREFIX "${TESSUN_WINDOWS_PREFIX}" ABSOLUTE)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${TESSUN_WINDOWS_PREFIX}")
endif()

# Build tools run on this machine; libraries, headers and packages come from the Windows roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
