// Draws the editor's two skins, or checks PNGs already written:
//   SpindrelSkinGenerator <font.ttf> <output-dir>
//   SpindrelSkinGenerator --check <skin-on.png> <skin-off.png>

#include <juce_graphics/juce_graphics.h>

#include "CommandLineArguments.h"
#include "SkinPainter.h"

namespace
{
    // Both skins are written under these fixed names, and any existing file with either name in
    // the output directory is replaced. The --check mode reads whatever two paths it is given
    // instead.
    const juce::String onSkinName { "Spindrel Skin On.png" };
    const juce::String offSkinName { "Spindrel Skin Off.png" };

    // Prints the message to standard error and returns 1, so a caller can write `return fail
    // (...)` and hand the result straight back as the process exit code.
    int fail (const juce::String& message)
    {
        std::cerr << message << std::endl;
        return 1;
    }

    // The old file is deleted first because a JUCE FileOutputStream on an existing file appends to
    // it. The result is false if the stream cannot be opened or if PNG encoding fails.
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    // Loads the font into memory, builds a typeface from it, and then writes the on skin followed
    // by the off skin with one painter. It stops at the first failure, so a failed off skin can
    // leave a fresh on skin behind.
    int generate (const juce::File& fontFile, const juce::File& outputDir)
    {
        juce::MemoryBlock fontData;
        if (! fontFile.loadFileAsData (fontData))
            return fail ("cannot read " + fontFile.getFullPathName());

        // The result is null when the bytes are not a font JUCE can parse, and that case becomes
        // the "not a usable font" failure below.
        auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
        if (typeface == nullptr)
            return fail ("not a usable font: " + fontFile.getFullPathName());
        std::cout << "font: " << typeface->getName() << " / " << typeface->getStyle() << std::endl;

        const SkinPainter painter (typeface);
        for (const auto on : { true, false })
        {
            const auto file = outputDir.getChildFile (on ? onSkinName : offSkinName);
            if (! writePng (painter.paint (on), file))
                return fail ("cannot write " + file.getFullPathName());
            std::cout << file.getFullPathName() << ": " << file.getSize() << " bytes" << std::endl;
        }
        return 0;
    }

    // The editor stretches the skin onto its window, so it must be exactly four times the
    // window's size, 8-bit RGBA without interlacing, and opaque everywhere.
    juce::String checkSkin (const juce::File& file, juce::Image& decoded)
    {
        juce::MemoryBlock data;
        // 33 bytes is the 8-byte signature plus a complete IHDR chunk (4 length, 4 type, 13 data,
        // 4 CRC). That is the least data from which the header fields read below can exist.
        if (! file.loadFileAsData (data) || data.getSize() < 33)
            return "cannot read";

        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        // Offset 12 skips the signature and the first chunk's 4-byte length, so this also requires
        // IHDR to be the first chunk.
        if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return "not a PNG";

        // IHDR stores width and height as big-endian 32-bit values at 16 and 20, with bit depth at
        // 24, colour type at 25 and interlace method at 28. Compression and filter bytes are not
        // checked.
        const auto width = juce::ByteOrder::bigEndianInt (bytes + 16);
        const auto height = juce::ByteOrder::bigEndianInt (bytes + 20);
        const auto bitDepth = bytes[24], colourType = bytes[25], interlace = bytes[28];
        // PNG colour type 6 is truecolour with alpha.
        constexpr auto rgba = 6;
        if ((int) width != PanelLayout::windowWidth * SkinPainter::scale
            || (int) height != PanelLayout::windowHeight * SkinPainter::scale)
            return "is " + juce::String (width) + " x " + juce::String (height);
        if (bitDepth != 8 || colourType != rgba || interlace != 0)
            return "is not 8-bit RGBA without interlacing";

        // The full decode runs only after the cheaper header checks pass. On any earlier return,
        // `decoded` is left as the caller passed it.
        decoded = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        if (! decoded.isValid())
            return "cannot be decoded";

        const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::readOnly);
        // The scan is row by row, so the reported pixel is the first transparent one in the
        // topmost affected row.
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 255)
                    return "has a transparent pixel at " + juce::String (x) + ", " + juce::String (y);
        // An empty string means the skin passed, and `check` tests for exactly that.
        return {};
    }

    // Where two equally sized images differ, in image pixels.
    juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
    {
        // Both images are read over a's size. This relies on `check` having already confirmed that
        // both skins have the required dimensions.
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        juce::Rectangle<int> area;
        for (int y = 0; y < pa.height; ++y)
            for (int x = 0; x < pa.width; ++x)
                if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }

    int check (const juce::File& onFile, const juce::File& offFile)
    {
        juce::Image on, off;
        // Each pair carries a pointer so `checkSkin` decodes into `on` and `off` in place. The
        // first file with a problem ends the check.
        for (auto [file, image] : { std::pair { onFile, &on }, std::pair { offFile, &off } })
        {
            const auto problem = checkSkin (file, *image);
            if (problem.isNotEmpty())
                return fail (file.getFullPathName() + " " + problem);
        }

        // `switchArea` is in window pixels. Scaling it and taking the smallest integer container
        // moves it into image pixels, rounding outward so edge pixels are included.
        const auto switchArea = (SkinPainter::switchArea() * (float) SkinPainter::scale).getSmallestIntegerContainer();
        const auto differing = differingArea (on, off);
        // This fails both when the skins are identical and when any difference falls outside the
        // switch area.
        if (differing.isEmpty() || ! switchArea.contains (differing))
            return fail ("the skins must differ at the switch and nowhere else; they differ in " + differing.toString());

        std::cout << "skins OK: 3200 x 2000 opaque RGBA, differing only in " << differing.toString() << std::endl;
        return 0;
    }
}

int main (int argc, char* argv[])
{
    // This must live for the whole of main, because the font and image work below needs JUCE
    // initialised.
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto arguments = commandLineArguments (argc, argv);
    // Each argument is resolved against the current working directory.
    const auto file = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (arguments[i]); };

    // `--check` must come first and be followed by exactly two paths. Any other argument count
    // falls through to the usage message.
    if (arguments.size() == 3 && arguments[0] == "--check")
        return check (file (1), file (2));

    if (arguments.size() == 2)
        return generate (file (0), file (1));

    return fail ("usage: SpindrelSkinGenerator <font.ttf> <output-dir>\n"
                 "       SpindrelSkinGenerator --check <skin-on.png> <skin-off.png>");
}
