# A static library that has JUCE modules compiled into it keeps their include paths and
# definitions private. Programs that link such a library (the plug-in's shared code, the
# hosting library) borrow them here instead of compiling JUCE a second time.
function(spindrel_link_juce_library target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()
