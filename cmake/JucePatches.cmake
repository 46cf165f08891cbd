# Compiles the VST3 wrapper target against a patched copy of the JUCE header, in which the
# wrapper no longer allocates in every block (see the patch). The copy is made in the build tree
# from the installed JUCE at configure time; JUCE itself is left untouched. Other JUCE versions
# are used as they are.
function(spindrel_patch_juce_vst3_wrapper target)
    set(patch "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-mapping-by-reference.patch")
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")

    if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
        return()
    endif()

    set(work "${CMAKE_CURRENT_BINARY_DIR}/juce-patch-work")
    set(overlay "${CMAKE_CURRENT_BINARY_DIR}/juce-patched")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}/juce_audio_processors/format_types")
    file(COPY_FILE "${JUCE_MODULES_DIR}/${header}" "${work}/${header}")

    execute_process(COMMAND patch --quiet --forward -p1 -d "${work}" -i "${patch}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patch} does not apply to ${JUCE_MODULES_DIR}/${header}")
    endif()

    # Copied only when changed, so that reconfiguring does not rebuild the wrapper.
    file(MAKE_DIRECTORY "${overlay}/juce_audio_processors/format_types")
    file(COPY_FILE "${work}/${header}" "${overlay}/${header}" ONLY_IF_DIFFERENT)
    target_include_directories(${target} BEFORE PRIVATE "${overlay}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")
endfunction()
