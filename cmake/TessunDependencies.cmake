# System libraries that the core links. Debian's JUCE is built without its bundled codecs, so the
# FLAC and Ogg Vorbis readers need the system libraries; a plug-in .so links without them and then
# fails to load in a host, so they are linked explicitly here.
pkg_check_modules(TESSUN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
pkg_check_modules(TESSUN_RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(TESSUN_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(TESSUN_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(TESSUN_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(TESSUN_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(tessun_system_libs INTERFACE)
target_link_libraries(tessun_system_libs INTERFACE
    PkgConfig::TESSUN_CODECS
    PkgConfig::TESSUN_RUBBERBAND
    PkgConfig::TESSUN_MPG123
    PkgConfig::TESSUN_FFMPEG
    PkgConfig::TESSUN_SECRET
    PkgConfig::TESSUN_CURL)
