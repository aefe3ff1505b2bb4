# Sanitizer and fuzzing builds. Included before any target is made, so the flags reach every
# target of the project alike: the core library with the JUCE module code it compiles, the
# plug-in formats, the tests, the host test, the local service and the fuzz targets.
#
#   -DTESSUN_SANITIZE=address,undefined   AddressSanitizer and UndefinedBehaviorSanitizer
#   -DTESSUN_SANITIZE=thread              ThreadSanitizer
#   -DTESSUN_FUZZ=ON                      libFuzzer targets in fuzz/ (clang only); adds the
#                                         fuzzer's coverage instrumentation to every target, so
#                                         one build serves both the sanitized tests and the fuzzers
#
# Every report is fatal, so a finding fails the test that triggered it.

set(TESSUN_SANITIZE "" CACHE STRING "Sanitizers for every target (-fsanitize list), e.g. address,undefined or thread")
option(TESSUN_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

if(TESSUN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TESSUN_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

if(TESSUN_FUZZ AND NOT TESSUN_SANITIZE MATCHES "address")
    message(FATAL_ERROR "TESSUN_FUZZ needs TESSUN_SANITIZE=address,undefined")
endif()

if(TESSUN_SANITIZE)
    if(TESSUN_SANITIZE MATCHES "thread" AND TESSUN_SANITIZE MATCHES "address")
        message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
    endif()

    set(tessun_sanitize_compile "-fsanitize=${TESSUN_SANITIZE}")
    if(TESSUN_FUZZ)
        string(APPEND tessun_sanitize_compile ",fuzzer-no-link")
    endif()

    # Every check is fatal. The ones that JUCE's own code trips (tests/sanitizers/ubsan.supp) stay
    # recoverable, since the runtime only applies suppressions to those; the programs' default
    # options (tests/support/SanitizerDefaults.cpp) set halt_on_error, so unsuppressed they still
    # end the program.
    add_compile_options(${tessun_sanitize_compile} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all -fsanitize-recover=nonnull-attribute,shift-base,signed-integer-overflow,bounds)
    add_link_options("-fsanitize=${TESSUN_SANITIZE}")

    # GNU ld takes minutes over the sanitized JUCE objects; lld links them in seconds.
    find_program(TESSUN_LLD ld.lld)
    if(TESSUN_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_link_options(-fuse-ld=lld)
    endif()

    # A sanitized plug-in must not replace the one the user's hosts load.
    set(TESSUN_COPY_PLUGIN OFF)

    message(STATUS "Tessun: -fsanitize=${TESSUN_SANITIZE}, fuzz targets ${TESSUN_FUZZ}")
endif()
