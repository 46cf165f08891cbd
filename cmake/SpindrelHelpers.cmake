# A static library that has JUCE modules compiled into it keeps their include paths and
# definitions private. Programs that link such a library (the plug-in's shared code, the
# hosting library) borrow them here instead of compiling JUCE a second time.
function(spindrel_link_juce_library target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()

# Warnings in our own sources fail the build, JUCE's module sources compiled into the same
# targets keep theirs as warnings. Own sources: every source of every target that lies in this
# project's tree but outside the build tree (where the generated ones are). Called at the end of
# the top-level list file, so that every target and every source added later is included.
function(spindrel_make_own_warnings_fatal)
    spindrel_directories_below("${PROJECT_SOURCE_DIR}" directories)
    set(ownSources "")
    foreach(directory IN LISTS directories)
        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(targetDirectory ${target} SOURCE_DIR)
            get_target_property(sources ${target} SOURCES)
            get_target_property(interfaceSources ${target} INTERFACE_SOURCES)
            foreach(source IN LISTS sources interfaceSources)
                if(source MATCHES "NOTFOUND$|\\$<")
                    continue()
                endif()
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${targetDirectory}" NORMALIZE)
                cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" inProject)
                cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" inBuildTree)
                if(inProject AND NOT inBuildTree)
                    list(APPEND ownSources "${source}")
                endif()
            endforeach()
        endforeach()
    endforeach()

    # Source properties belong to a directory: set them in every one that may compile the file.
    set_property(SOURCE ${ownSources} DIRECTORY ${directories} APPEND PROPERTY COMPILE_OPTIONS -Werror)
endfunction()

# The directory and every directory added below it, recursively.
function(spindrel_directories_below directory result)
    set(found "${directory}")
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        spindrel_directories_below("${subdirectory}" below)
        list(APPEND found ${below})
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()
