# System libraries that the core links.
add_library(tessun_system_libs INTERFACE)

if(WIN32)
    # Windows, on paper only: this branch has never been configured or built (the Windows code is
    # compiled here by scripts/windows-check.sh, never linked). JUCE's own codecs, WinINet, the
    # Credential Manager and JUCE's Windows Media reader stand in for the codec libraries, curl,
    # libsecret and FFmpeg, so only Rubber Band and mpg123 are needed, as a package manager for
    # Windows installs them (vcpkg: mpg123, rubberband).
    find_package(mpg123 CONFIG REQUIRED)
    # Rubber Band builds with Meson and installs no CMake package file of its own.
    find_path(TESSUN_RUBBERBAND_INCLUDE_DIR rubberband/RubberBandStretcher.h REQUIRED)
    find_library(TESSUN_RUBBERBAND_LIBRARY NAMES rubberband REQUIRED)

    target_include_directories(tessun_system_libs INTERFACE "${TESSUN_RUBBERBAND_INCLUDE_DIR}")
    target_link_libraries(tessun_system_libs INTERFACE
        MPG123::libmpg123
        "${TESSUN_RUBBERBAND_LIBRARY}")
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
