#include "ProcessBlockBenchmarks.h"
#include "RatioReporter.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <unistd.h>
#include <iostream>

namespace
{
constexpr const char* filterFlag = "--filter=";

// Takes "--filter=<regex>" out of the arguments; Google Benchmark's own flags stay for it.
std::string takeFilter (int& argc, char** argv)
{
    std::string filter = ".";
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], filterFlag, std::strlen (filterFlag)) == 0)
            filter = argv[i] + std::strlen (filterFlag);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return filter;
}
} // namespace

// Usage: SpindrelBenchmarks [--filter=<regex>] [Google Benchmark flags]
// The filter picks settings and configurations by name, e.g. "48kHz/512/stereo" or
// "^(defaults|stopped)/"; each picked configuration brings its floor kernel along.
int main (int argc, char** argv)
{
    const auto filter = takeFilter (argc, argv);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        registerProcessBlockBenchmarks (std::regex (filter));
    }
    catch (const std::regex_error& error)
    {
        std::cerr << "invalid filter " << filter << ": " << error.what() << "\n";
        return 1;
    }

    // Colours only for a terminal, so that a saved run reads cleanly.
    RatioReporter reporter (isatty (STDOUT_FILENO) ? RatioReporter::OO_ColorTabular : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
