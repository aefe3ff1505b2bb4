# Read by CTest once the unit tests are discovered: what each test needs, so that a machine whose
# cores are busy runs them side by side without starving any.
#
# - "window": the suites of tests/ui drive the editor and pump the message loop until a condition
#   holds; they wait on the clock more than they compute, so they run beside the others.
# - "own-display": each starts a virtual display of its own (support/TestMain.cpp).
# - "heavy": moves bodies of many megabytes or repeats real downloads; under the sanitizers it
#   keeps two cores busy, so CTest gives it two slots.
# - everything else: "unit".
# The tests in tessun_long_tests take minutes in the sanitizer builds on two busy cores (the
# 16 MiB bodies about three): they get a time-out five times that.
set(tessun_heavy_tests
    "ClientRequestLimits.AnswersNestedTooDeepOrTooLargeAreNotJson"
    "MediaFetchTest.OversizedImagesAreFailedFetches"
    "MediaFetchTest.AFourthDownloadWaitsForASlot")
set(tessun_long_tests
    "ClientRequestLimits.AnswersNestedTooDeepOrTooLargeAreNotJson"
    "MediaFetchTest.OversizedImagesAreFailedFetches"
    "FilterBarTest.TheControlsBecomeTheQueryParameterByParameter")

# The window suites are the test suites named in tests/ui, read from the sources at each run so a
# new suite is labelled without a new configure.
set(tessun_window_suites "")
file(GLOB tessun_window_sources "@CMAKE_CURRENT_SOURCE_DIR@/ui/*.cpp")
foreach(source IN LISTS tessun_window_sources)
    file(STRINGS "${source}" suite_lines REGEX "^TEST(_F|_P)? \\(")
    foreach(line IN LISTS suite_lines)
        if(line MATCHES "^TEST(_F|_P)? \\(([A-Za-z0-9_]+),")
            list(APPEND tessun_window_suites "${CMAKE_MATCH_2}")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES tessun_window_suites)

foreach(test IN LISTS tessun_shared_display_tests tessun_own_display_tests)
    string(REGEX REPLACE "\\..*$" "" suite "${test}")
    # CTest reads this file without a project's policies, so list(FIND) rather than IN_LIST.
    list(FIND tessun_window_suites "${suite}" window_at)
    list(FIND tessun_own_display_tests "${test}" own_display_at)
    list(FIND tessun_heavy_tests "${test}" heavy_at)
    list(FIND tessun_long_tests "${test}" long_at)
    set(labels unit)
    if(window_at GREATER -1)
        set(labels window)
    endif()
    if(own_display_at GREATER -1)
        list(APPEND labels own-display)
    endif()
    if(heavy_at GREATER -1)
        list(APPEND labels heavy)
        set_tests_properties("${test}" PROPERTIES PROCESSORS 2)
    endif()
    if(long_at GREATER -1)
        set_tests_properties("${test}" PROPERTIES TIMEOUT 900)
    endif()
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
endforeach()
