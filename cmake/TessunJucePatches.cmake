# Debian's JUCE 7.0.5, with one correction to its VST3 wrapper that cannot wait for a newer JUCE
# (the reason is in the patch file). Debian's files stay as they are: at configure time the
# wrapper's source is copied into the build tree, patched there, and the VST3 compiles that copy
# in place of JUCE's juce_audio_plugin_client_VST3.cpp, which only includes the wrapper. Every
# other JUCE file, the headers the wrapper includes among them, is still Debian's.
#
# A JUCE whose wrapper the patch does not fit stops the configuration: the correction must be
# checked again against it (and dropped once that JUCE has it).

# A program of the build machine, also when a cross toolchain confines the other searches.
find_program(TESSUN_PATCH_PROGRAM patch REQUIRED NO_CMAKE_FIND_ROOT_PATH)

set(tessun_wrapper_original "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(tessun_wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-erase-one-run-loop.patch")
set(tessun_wrapper_stage "${CMAKE_CURRENT_BINARY_DIR}/juce-patched/stage/juce_VST3_Wrapper.cpp")
# The copy sits two levels deep as in JUCE, so that its "../utility/..." includes find nothing
# beside it and go on to JUCE's own folder (the include folder set below).
set(tessun_wrapper_copy "${CMAKE_CURRENT_BINARY_DIR}/juce-patched/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${tessun_wrapper_original}" "${tessun_wrapper_patch}")

# Debian's sources have CRLF line endings and a JUCE checkout may have either: the copy is made
# LF, as the patch is, before patching. The line numbers stay the same.
file(READ "${tessun_wrapper_original}" tessun_wrapper_text)
string(REPLACE "\r\n" "\n" tessun_wrapper_text "${tessun_wrapper_text}")
file(WRITE "${tessun_wrapper_stage}" "${tessun_wrapper_text}")
unset(tessun_wrapper_text)

# No fuzz: every context line must match exactly.
execute_process(
    COMMAND "${TESSUN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
            --reject-file=- -i "${tessun_wrapper_patch}" "${tessun_wrapper_stage}"
    RESULT_VARIABLE tessun_patch_result
    OUTPUT_VARIABLE tessun_patch_output
    ERROR_VARIABLE tessun_patch_output)

if(NOT tessun_patch_result EQUAL 0)
    message(FATAL_ERROR
        "The correction ${tessun_wrapper_patch} does not apply to ${tessun_wrapper_original}, "
        "so this JUCE's wrapper is not the 7.0.5 one it was made for:\n${tessun_patch_output}")
endif()

# Rewritten only when its text changed, so that a new configure rebuilds nothing.
get_filename_component(tessun_wrapper_copy_dir "${tessun_wrapper_copy}" DIRECTORY)
file(MAKE_DIRECTORY "${tessun_wrapper_copy_dir}")
file(COPY_FILE "${tessun_wrapper_stage}" "${tessun_wrapper_copy}" ONLY_IF_DIFFERENT)

set_source_files_properties("${tessun_wrapper_copy}" PROPERTIES
    INCLUDE_DIRECTORIES "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")

# JUCE's VST3 client target hands its consumer (the VST3 target) every source of the plug-in
# client module; the one that includes the wrapper is swapped for the patched copy.
set(tessun_wrapper_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
get_target_property(tessun_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)

list(FIND tessun_client_sources "${tessun_wrapper_unit}" tessun_wrapper_unit_at)

if(tessun_wrapper_unit_at EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 client target does not compile ${tessun_wrapper_unit}: "
                        "the patched wrapper would not replace it")
endif()

list(REMOVE_AT tessun_client_sources ${tessun_wrapper_unit_at})
list(INSERT tessun_client_sources ${tessun_wrapper_unit_at} "${tessun_wrapper_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${tessun_client_sources})
