#pragma once

#include <cstdint>
#include <cstring>

// Remembers the last conversion of a parameter value (decibels to a gain factor, percent to a
// fraction), so that a value read at every sample is converted again only when it changes.
// The cache is keyed on the value's bits, so the result is always the very float that the
// conversion gives.
template <typename Conversion>
class CachedConversion
{
public:
    explicit CachedConversion (Conversion conversionToUse)
        : conversion (conversionToUse), lastInput (bitsOf (0.0f)), lastOutput (conversion (0.0f))
    {
    }

    float operator() (float value)
    {
        if (const auto bits = bitsOf (value); bits != lastInput)
        {
            lastInput = bits;
            lastOutput = conversion (value);
        }
        return lastOutput;
    }

private:
    static std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    Conversion conversion;
    std::uint32_t lastInput;
    float lastOutput;
};
