# The Windows compile check (scripts/windows-check.sh): every file of source/ compiled for 64-bit
# Windows with mingw-w64, syntax only, so the JUCE_WINDOWS branches are compiled on every test run.
#
# The check reads the core target's own settings from files written here at generate time, so
# they cannot drift from the target: its compile definitions (the JUCE module and plug-in
# settings), its include folders and its warning options. Left out are what only a Linux build
# has: JUCE's LINUX=1 and every include folder outside this project and JUCE's modules (the
# pkg-config folders of the Linux libraries, which would pull Linux system headers in).
#
# The third-party headers the sources include reach the check through links in a private
# folder, so the rest of their system folders stays out. A source that includes a new library
# fails the check until its header is listed here: a reminder that Windows needs that library too.
set(tessun_windows_check_headers
    rubberband/RubberBandStretcher.h
    mpg123.h
    fmt123.h)   # included by mpg123.h

set(tessun_windows_check_dir "${CMAKE_CURRENT_BINARY_DIR}/windows-check")
file(REMOVE_RECURSE "${tessun_windows_check_dir}/include")

foreach(header IN LISTS tessun_windows_check_headers)
    unset(tessun_header_path)
    find_file(tessun_header_path "${header}" NO_CACHE REQUIRED
        HINTS ${TESSUN_RUBBERBAND_INCLUDE_DIRS} ${TESSUN_MPG123_INCLUDE_DIRS})
    get_filename_component(link_folder "${tessun_windows_check_dir}/include/${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${link_folder}")
    file(CREATE_LINK "${tessun_header_path}" "${tessun_windows_check_dir}/include/${header}" SYMBOLIC)
endforeach()

# Include folders under these roots are kept; the paths are escaped for the regular expression.
set(tessun_kept_roots)
foreach(root IN ITEMS "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}" "${JUCE_MODULES_DIR}")
    string(REGEX REPLACE "([][+.*?^$(){}|\\\\])" "\\\\\\1" escaped "${root}")
    list(APPEND tessun_kept_roots "${escaped}")
endforeach()
list(JOIN tessun_kept_roots "|" tessun_kept_roots)

set(tessun_core_definitions "$<TARGET_GENEX_EVAL:Tessun,$<TARGET_PROPERTY:Tessun,COMPILE_DEFINITIONS>>")
set(tessun_core_includes "$<TARGET_GENEX_EVAL:Tessun,$<TARGET_PROPERTY:Tessun,INCLUDE_DIRECTORIES>>")
set(tessun_core_options "$<TARGET_GENEX_EVAL:Tessun,$<TARGET_PROPERTY:Tessun,COMPILE_OPTIONS>>")

# The target's settings for C++ (the project enables C as well).
file(GENERATE OUTPUT "${tessun_windows_check_dir}/definitions.txt"
    CONTENT "$<JOIN:$<FILTER:${tessun_core_definitions},EXCLUDE,^LINUX=1$>,\n>\n"
    CONDITION "$<COMPILE_LANGUAGE:CXX>"
    TARGET Tessun)
file(GENERATE OUTPUT "${tessun_windows_check_dir}/include-dirs.txt"
    CONTENT "$<JOIN:$<REMOVE_DUPLICATES:$<FILTER:${tessun_core_includes},INCLUDE,^(${tessun_kept_roots})(/|$)>>,\n>\n"
    CONDITION "$<COMPILE_LANGUAGE:CXX>"
    TARGET Tessun)
# Warning options only (not -Wa/-Wl/-Wp pass-throughs); code generation means nothing to a syntax check.
file(GENERATE OUTPUT "${tessun_windows_check_dir}/warning-options.txt"
    CONTENT "$<JOIN:$<FILTER:${tessun_core_options},INCLUDE,^-W[^$<COMMA>]*$>,\n>\n"
    CONDITION "$<COMPILE_LANGUAGE:CXX>"
    TARGET Tessun)
file(GENERATE OUTPUT "${tessun_windows_check_dir}/source-dir.txt"
    CONTENT "${PROJECT_SOURCE_DIR}/source\n")

# The warning options are GCC's only in a GCC build, and a sanitizer build would repeat the same
# compiles, so the check is registered in the plain GCC build. It runs its compiles side by side
# (TESSUN_JOBS, else one per core), so CTest gives it the machine's cores. It took 8.6 min beside
# other work on a busy 8-core machine, so the time-out leaves room for a busy 2-core one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT TESSUN_SANITIZE)
    cmake_host_system_information(RESULT tessun_cores QUERY NUMBER_OF_LOGICAL_CORES)
    add_test(NAME WindowsCompileCheck
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/windows-check.sh" "${PROJECT_BINARY_DIR}")
    set_tests_properties(WindowsCompileCheck PROPERTIES TIMEOUT 3600 PROCESSORS ${tessun_cores}
        LABELS heavy)
endif()
