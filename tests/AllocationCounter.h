#pragma once

#include <cstddef>

// Counts the heap operations (every global operator new and delete and the malloc family) that
// the calling thread makes inside measure(). The program that links AllocationCounter.cpp
// replaces those functions for its whole process, so allocations inside a loaded plug-in module
// are counted too. Not available under sanitizers, which replace the same functions.
class AllocationCounter
{
public:
    template <typename Function>
    void measure (Function&& function)
    {
        start();
        function();
        stop();
    }

    long allocations() const { return allocationCount; }
    long releases() const { return releaseCount; }

    // The size of the first allocation counted, to tell where it came from.
    std::size_t firstAllocationSize() const { return firstSize; }

private:
    void start();
    void stop();

    long allocationCount = 0;
    long releaseCount = 0;
    std::size_t firstSize = 0;
};
