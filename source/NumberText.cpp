/*
 * Each exponent digit run is found left to right and measured without leading zeros;
 * hasOversizedExponent reports a run over four significant digits, and readFloat overwrites each
 * such run with "9999" before JUCE reads the text.
 */
#include "NumberText.h"

#include <optional>
#include <string>

namespace
{
constexpr size_t longestUsefulExponent = 4;

struct ExponentDigits
{
    size_t start;
    size_t length;
};

// The digit run after the next "e" or "E" (and its sign) from `from` on, or none.
std::optional<ExponentDigits> nextExponent (const std::string& text, size_t from)
{
    // An "e" with no digits after it, as in "1e", is skipped and the search goes on past it.
    for (auto e = text.find_first_of ("eE", from); e != std::string::npos; e = text.find_first_of ("eE", e + 1))
    {
        auto start = e + 1;
        if (start < text.size() && (text[start] == '+' || text[start] == '-'))
            ++start;

        // npos, meaning the digits run to the end, becomes the text's size.
        const auto end = std::min (text.find_first_not_of ("0123456789", start), text.size());
        if (end > start)
            return ExponentDigits { start, end - start };
    }
    return std::nullopt;
}

size_t significantLength (const std::string& text, const ExponentDigits& digits)
{
    const auto firstNonZero = text.find_first_not_of ('0', digits.start);
    const auto end = digits.start + digits.length;
    // For "1e0042" the run starts at 2 with length 4 and the first non-zero is at 4, giving 2; an
    // all-zero run gives 0.
    return firstNonZero == std::string::npos || firstNonZero >= end ? 0 : end - firstNonZero;
}
} // namespace

bool NumberText::hasOversizedExponent (const juce::String& text)
{
    const std::string utf8 = text.toStdString();

    for (auto digits = nextExponent (utf8, 0); digits; digits = nextExponent (utf8, digits->start + digits->length))
        if (significantLength (utf8, *digits) > longestUsefulExponent)
            return true;

    return false;
}

float NumberText::readFloat (const juce::String& text)
{
    std::string utf8 = text.toStdString();

    for (auto digits = nextExponent (utf8, 0); digits; digits = nextExponent (utf8, digits->start + digits->length))
        if (significantLength (utf8, *digits) > longestUsefulExponent)
        {
            utf8.replace (digits->start, digits->length, "9999");
            // The run is now four long, so the next search starts just past "9999".
            digits->length = 4;
        }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()).getFloatValue();
}
