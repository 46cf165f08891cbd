// Writes a VST3 module's moduleinfo.json from what the module's own factory reports:
//   spindrel-moduleinfo MODULE-FILE VERSION OUTPUT
// The module's name is its file name without the extension, as in the bundle's name.
#include "ModuleInfoJson.h"

#include <cstdio>
#include <fstream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s MODULE-FILE VERSION OUTPUT\n", argv[0]);
        return 2;
    }

    const std::string moduleFile = argv[1];
    std::string error;
    const auto factory = readModuleFactory (moduleFile, error);
    if (! factory)
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    const auto fileName = moduleFile.substr (moduleFile.find_last_of ("/\\") + 1);
    const auto name = fileName.substr (0, fileName.rfind ('.'));

    std::ofstream output (argv[3], std::ios::binary);
    output << moduleInfoJson (name, argv[2], *factory);
    output.close();
    if (! output)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[3]);
        std::remove (argv[3]);
        return 1;
    }
    return 0;
}
