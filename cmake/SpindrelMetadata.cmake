# Metadata that hosts and Windows read without running the plug-in, all taken from the values
# given to juce_add_plugin:
#  - on Windows, a version resource in the module (Explorer's Details tab, installers);
#  - Contents/Resources/moduleinfo.json in the bundle, written after every link of the module from
#    its own factory by tools/moduleinfo (built for the same system; for Windows run under Wine,
#    see cmake/SpindrelWindows.cmake), so that it always lists the classes of the module beside it.
function(spindrel_add_module_metadata plugin)
    set(module ${plugin}_VST3)
    get_target_property(version ${plugin} JUCE_VERSION)

    if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
        _spindrel_add_version_resource(${plugin} ${module} "${version}")
    endif()

    add_custom_command(TARGET ${module} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory ../Resources
        COMMAND spindrel-moduleinfo "$<TARGET_FILE_NAME:${module}>" "${version}" ../Resources/moduleinfo.json
        WORKING_DIRECTORY "$<TARGET_FILE_DIR:${module}>"
        VERBATIM)
endfunction()

function(_spindrel_add_version_resource plugin module version)
    # JUCE 8 gives plug-in modules a resource file of its own; a second version resource would clash.
    get_target_property(sources ${module} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.rc$")
    if(sources)
        return()
    endif()

    get_target_property(product ${plugin} JUCE_PRODUCT_NAME)
    get_target_property(company ${plugin} JUCE_COMPANY_NAME)
    get_target_property(description ${plugin} JUCE_DESCRIPTION)
    get_target_property(copyright ${plugin} JUCE_COMPANY_COPYRIGHT)
    get_target_property(suffix ${module} SUFFIX)
    if(NOT description)
        set(description "${product}")
    endif()
    set(copyright_line "")
    if(copyright)
        set(copyright_line "\n            VALUE \"LegalCopyright\", \"${copyright}\"")
    endif()
    set(file_name "${product}${suffix}")

    # FILEVERSION has four numbers: 1.4.0 is 1,4,0,0.
    string(REPLACE "." ";" numbers "${version}")
    list(APPEND numbers 0 0 0)
    list(SUBLIST numbers 0 4 numbers)
    list(JOIN numbers "," numeric_version)

    set(resource "${CMAKE_CURRENT_BINARY_DIR}/${plugin}_version.rc")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SpindrelVersion.rc.in" "${resource}" @ONLY)
    target_sources(${module} PRIVATE "${resource}")
endfunction()
