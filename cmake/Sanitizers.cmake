# Sanitizer builds, made in build directories of their own by scripts/sanitize.sh:
#   address: AddressSanitizer with UndefinedBehaviorSanitizer, also checking that no float is
#            converted to an int it does not fit. UndefinedBehaviorSanitizer stays recoverable
#            so that its suppressions work; scripts/sanitize.sh makes every report fatal.
#   thread:  ThreadSanitizer
# JUCE's modules are compiled into the targets, so they are instrumented too.
set(SPINDREL_SANITIZER "" CACHE STRING "Build with sanitizers: address or thread")

if(SPINDREL_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(SPINDREL_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
elseif(NOT SPINDREL_SANITIZER STREQUAL "")
    message(FATAL_ERROR "SPINDREL_SANITIZER must be address, thread or empty")
endif()
