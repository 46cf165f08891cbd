// Writes a VST3 module's moduleinfo.json from what the module's own factory reports:
//   spindrel-moduleinfo MODULE-FILE VERSION OUTPUT
// The module's name is its file name without the extension, as in the bundle's name.
#include "ModuleInfoJson.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace
{
// The arguments in UTF-8, as the rest of the program takes text: a Windows command line is read
// in UTF-16, since its narrow form is in the code page of the day.
std::vector<std::string> utf8Arguments ([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
   #ifdef _WIN32
    std::vector<std::string> arguments;
    int count = 0;

    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
        {
            std::string text ((size_t) WideCharToMultiByte (CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr), '\0');
            WideCharToMultiByte (CP_UTF8, 0, wide[i], -1, text.data(), (int) text.size(), nullptr, nullptr);
            text.pop_back(); // the terminating zero
            arguments.push_back (text);
        }

        LocalFree (wide);
    }

    return arguments;
   #else
    return { argv, argv + argc };
   #endif
}
} // namespace

int main (int argc, char** argv)
{
    const auto arguments = utf8Arguments (argc, argv);

    if (arguments.size() != 4)
    {
        std::fprintf (stderr, "usage: %s MODULE-FILE VERSION OUTPUT\n", arguments.empty() ? "spindrel-moduleinfo" : arguments[0].c_str());
        return 2;
    }

    const auto& moduleFile = arguments[1];
    std::string error;
    const auto factory = readModuleFactory (moduleFile, error);
    if (! factory)
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    const auto fileName = moduleFile.substr (moduleFile.find_last_of ("/\\") + 1);
    const auto name = fileName.substr (0, fileName.rfind ('.'));

    const auto outputPath = std::filesystem::u8path (arguments[3]);
    std::ofstream output (outputPath, std::ios::binary);
    output << moduleInfoJson (name, arguments[2], *factory);
    output.close();
    if (! output)
    {
        std::fprintf (stderr, "cannot write %s\n", arguments[3].c_str());
        std::error_code ignored;
        std::filesystem::remove (outputPath, ignored);
        return 1;
    }
    return 0;
}
