#pragma once

#include <regex>

// Registers processBlock in each benchmarked setting, and the floor kernel, for every sample
// rate, block size and channel count whose name matches the filter. A configuration's floor
// is registered ahead of its settings whenever any of them is.
void registerProcessBlockBenchmarks (const std::regex& filter);
