#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

// scripts/test-windows.sh hands the programs under Wine their paths in Windows form.
inline juce::File fileFromEnvironment (const char* name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (name, {});
    EXPECT_FALSE (path.isEmpty()) << name << " is not set; run scripts/test-windows.sh";
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// JUCE's Windows VST3 hosting loads the module file inside the bundle, not the bundle folder.
inline std::unique_ptr<HostedPlugin> loadWindowsModule (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    auto hosted = HostedPlugin::load (fileFromEnvironment ("SPINDREL_WINDOWS_MODULE"), sampleRate, blockSize, error);
    EXPECT_NE (hosted, nullptr) << error;
    return hosted;
}
