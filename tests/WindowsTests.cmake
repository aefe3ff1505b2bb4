# The Windows test programs, cross-built with the Windows plug-in and run under wine by
# scripts/windows-test.sh, each as one wine process (a wine process takes seconds to start, so
# CTest's one process per test would take most of the run). The processor, catalogue and job
# suites, and of the window suites the one that asks Windows itself whether a window shows; the other
# window suites, the sanitizer runs and the driven window test are the Linux build's. Their
# local services and their MP3 and Windows Media fixtures come from the test bridge, a Linux
# program of the Linux test build (support/TestBridge.h).
file(GLOB tessun_windows_test_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/processor/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/catalogue/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/jobs/*.cpp")
# Counts allocations through glibc's own entry points, which Windows does not have; the audio
# path it watches is the same code on every platform.
list(FILTER tessun_windows_test_sources EXCLUDE REGEX "PlaybackRealtimeSafetyTest\\.cpp$")

add_executable(tessun_tests
    ${tessun_windows_test_sources}
    "${CMAKE_CURRENT_SOURCE_DIR}/support/LocalService.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/LocalServiceProcessBridged.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/TestBridgeClient.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/TemporaryFolder.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/ui/NativeWindowVisibilityTest.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/ui/NativeWindowSupport.cpp")
tessun_use_core(tessun_tests)
target_link_libraries(tessun_tests PRIVATE GTest::gtest GTest::gmock Threads::Threads)
# The test code itself is built with light optimisation, which halves its compile time; the
# plug-in's library that it links is the Release build that ships. (A source's own options come
# after the -O3 that the library passes on.)
get_target_property(tessun_windows_test_files tessun_tests SOURCES)
set_source_files_properties(${tessun_windows_test_files} PROPERTIES COMPILE_OPTIONS -O1)

add_subdirectory(host)
