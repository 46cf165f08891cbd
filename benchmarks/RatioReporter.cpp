#include "RatioReporter.h"

#include "BenchmarkSetup.h"

#include <cstdio>
#include <ostream>

namespace
{
struct SplitName
{
    std::string setting;
    std::string configuration;
};

SplitName splitName (const std::string& name)
{
    const auto slash = name.find ('/');
    return { name.substr (0, slash), slash == std::string::npos ? std::string() : name.substr (slash + 1) };
}

// Repetitions and aggregates of one configuration are matched with the floor's own.
std::string floorKey (const benchmark::BenchmarkReporter::Run& run, const std::string& configuration)
{
    return configuration + "#" + run.aggregate_name + "#" + std::to_string (run.repetition_index);
}

// A single run, or the median when repetitions were asked for.
bool belongsInTable (const benchmark::BenchmarkReporter::Run& run)
{
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate)
        return run.aggregate_name == "median";
    return run.repetitions <= 1;
}
} // namespace

void RatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    auto annotated = runs;

    for (auto& run : annotated)
    {
        if (run.error_occurred)
            continue;

        const auto [setting, configuration] = splitName (run.run_name.function_name);

        // Shown as plain numbers: the console would give the inverted rate a unit of seconds.
        const double ns = run.counters[nsCounter].value;
        const double realTimeFactor = run.counters[realTimeCounter].value;
        run.counters[nsCounter] = benchmark::Counter (ns);
        run.counters[realTimeCounter] = benchmark::Counter (realTimeFactor);
        const auto key = floorKey (run, configuration);

        if (setting == floorKernelName)
            floors[key] = ns;

        const auto floor = floors.find (key);
        const double ratio = floor != floors.end() && floor->second > 0.0 ? ns / floor->second : 0.0;
        run.counters[ratioCounter] = benchmark::Counter (ratio);

        if (belongsInTable (run))
            rows.push_back ({ setting, configuration, key, ns, realTimeFactor });
    }

    ConsoleReporter::ReportRuns (annotated);
}

void RatioReporter::Finalize()
{
    auto& out = GetOutputStream();
    out << "\n| setting | rate/block/channels | ns per sample-channel | real-time factor | ratio to floor |\n"
        << "|---|---|---:|---:|---:|\n";

    // Ratios again, now that every floor is known: with interleaved repetitions a setting may
    // have been reported before its floor.
    char line[256];
    for (const auto& row : rows)
    {
        const auto floor = floors.find (row.floorKey);
        const double ratio = floor != floors.end() && floor->second > 0.0 ? row.nsPerSampleChannel / floor->second : 0.0;
        std::snprintf (line, sizeof (line), "| %s | %s | %.3f | %.0f | %.2f |\n", row.setting.c_str(),
                       row.configuration.c_str(), row.nsPerSampleChannel, row.realTimeFactor, ratio);
        out << line;
    }

    ConsoleReporter::Finalize();
}
