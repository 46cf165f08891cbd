#pragma once

#include <juce_core/juce_core.h>

#ifdef _WIN32
 #include <windows.h>
 #include <shellapi.h>
#endif

// The program's arguments after its own name, as the text the user typed: a Linux command line
// is UTF-8 (juce::String's char constructor would read it as Latin-1), a Windows one is read in
// UTF-16, since its narrow form is in the code page of the day.
inline juce::StringArray commandLineArguments ([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    juce::StringArray arguments;

   #ifdef _WIN32
    int count = 0;

    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        LocalFree (wide);
    }
   #else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
   #endif

    return arguments;
}
