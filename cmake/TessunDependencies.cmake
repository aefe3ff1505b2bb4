# System libraries that the core links.
add_library(tessun_system_libs INTERFACE)

if(WIN32)
    # Windows, cross-built with mingw-w64 (scripts/windows-build.sh). Debian's JUCE carries none of
    # its bundled codecs or image libraries, so every library is a static build for Windows in the
    # prefix that scripts/windows-deps.sh makes, found through its pkg-config files with their
    # static link lines. WinINet, the
    # Credential Manager and JUCE's Windows Media reader take the places of curl, libsecret and
    # FFmpeg, which have no part in this build.
    if(TESSUN_WINDOWS_PREFIX)
        # The prefix's files and mingw-w64's own (zlib), never the Linux ones of this machine.
        set(ENV{PKG_CONFIG_LIBDIR} "${TESSUN_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
        set(ENV{PKG_CONFIG_PATH} "")
    endif()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TESSUN_WINDOWS_LIBS REQUIRED
        flac vorbisenc vorbisfile vorbis ogg rubberband libmpg123 libpng libjpeg zlib)

    # Third-party headers, read as system headers as on Linux: their warnings are not ours.
    target_include_directories(tessun_system_libs SYSTEM INTERFACE ${TESSUN_WINDOWS_LIBS_STATIC_INCLUDE_DIRS})
    target_compile_options(tessun_system_libs INTERFACE ${TESSUN_WINDOWS_LIBS_STATIC_CFLAGS_OTHER})
    target_link_libraries(tessun_system_libs INTERFACE ${TESSUN_WINDOWS_LIBS_STATIC_LDFLAGS})
else()
    find_package(PkgConfig REQUIRED)

    # Debian's JUCE is built without its bundled codecs, so the FLAC and Ogg Vorbis readers need
    # the system libraries; a plug-in .so links without them and then fails to load in a host, so
    # they are linked explicitly here.
    pkg_check_modules(TESSUN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
    pkg_check_modules(TESSUN_RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
    pkg_check_modules(TESSUN_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
    pkg_check_modules(TESSUN_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
    pkg_check_modules(TESSUN_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
    pkg_check_modules(TESSUN_CURL REQUIRED IMPORTED_TARGET libcurl)
    # The artwork check calls the PNG and JPEG libraries that Debian's JUCE decodes images with.
    pkg_check_modules(TESSUN_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)

    target_link_libraries(tessun_system_libs INTERFACE
        PkgConfig::TESSUN_CODECS
        PkgConfig::TESSUN_RUBBERBAND
        PkgConfig::TESSUN_MPG123
        PkgConfig::TESSUN_FFMPEG
        PkgConfig::TESSUN_SECRET
        PkgConfig::TESSUN_CURL
        PkgConfig::TESSUN_IMAGE_LIBS)
endif()
