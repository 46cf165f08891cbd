/*
 * Windows helpers for editor tests: pumping this thread's message queue for a set time, and
 * reading screen pixels back through GDI into an opaque JUCE image.
 */
#include "NativeWindow.h"

#ifndef NOMINMAX // JUCE's headers may have defined it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void dispatchWindowsMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        MSG message;
        // Every queued message for this thread's windows is handled, then the loop sleeps 5 ms
        // instead of spinning.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (5);
    }
}

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    void* bits = nullptr;
    // At 32 bits a pixel, each row is width times 4 bytes with no padding, which the offset below
    // relies on.
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
    // The bitmap's bits are read directly, so GDI must finish the copy first.
    GdiFlush();

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const auto* pixels = static_cast<const juce::uint8*> (bits);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // At width 800, pixel (2, 1) starts at byte (800 + 2) * 4 = 3208, stored blue, green,
            // red.
            const auto* bgr = pixels + (y * area.getWidth() + x) * 4;
            image.setPixelAt (x, y, juce::Colour (bgr[2], bgr[1], bgr[0]));
        }
    }

    // The original object is selected back before the bitmap is deleted, because GDI will not
    // delete a bitmap that is still selected.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}
