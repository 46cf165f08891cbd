#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console output plus, for every run, its cost relative to the floor kernel of the same
// sample rate, block size and channel count; at the end a table of all results.
//
// Benchmark names are "<setting>/<rate>/<block>/<channels>"; the floor kernel is the setting
// floorKernelName. The console shows a ratio once the floor of its configuration has been
// reported; the table at the end has them all.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

    static constexpr const char* nsCounter = "ns/sample-ch";
    static constexpr const char* realTimeCounter = "RTF";
    static constexpr const char* ratioCounter = "ratio";

private:
    struct Row
    {
        std::string setting;
        std::string configuration;
        std::string floorKey;
        double nsPerSampleChannel;
        double realTimeFactor;
    };

    // Floor cost per configuration and repetition (or aggregate), in ns per sample-channel.
    std::map<std::string, double> floors;
    std::vector<Row> rows;
};
