/*
 * Drives the X server from outside the program as a user would, through one shared connection.
 * prepareBareServer creates the window-manager atoms before JUCE connects, capture copies the root
 * window's pixels into an RGB image, and the mouse and key functions inject events through XTest,
 * flushing each so it reaches the server before the caller goes on. prepareBareServer is the only
 * function that checks the connection for null.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>

namespace
{
// One connection for the whole run. It stays open until the program ends: an X server that
// loses its last client resets and forgets its atoms.
Display* connection()
{
    // A function-local static is opened once, on the first call, and is never closed.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

void pressAndRelease (const char* keysymName)
{
    auto* display = connection();
    // The keysym name is looked up in this server's keyboard map to find the key that produces it.
    const auto keycode = XKeysymToKeycode (display, XStringToKeysym (keysymName));
    // True presses and False releases the key, with a delay of 0 so each event happens at once.
    XTestFakeKeyEvent (display, keycode, True, 0);
    XTestFakeKeyEvent (display, keycode, False, 0);
    XFlush (display);
}
} // namespace

bool XDisplay::prepareBareServer()
{
    auto* display = connection();

    if (display == nullptr)
        return false;

    // Passing False for only_if_exists makes the server create each atom that is missing.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
        XInternAtom (display, name, False);

    // XSync waits until the server has handled every request, so the atoms exist when this
    // returns.
    XSync (display, False);
    return true;
}

juce::Image XDisplay::capture (juce::Rectangle<int> screenArea)
{
    auto* display = connection();
    // Earlier injected events and drawing are processed before the pixels are read.
    XSync (display, False);

    auto* shot = XGetImage (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(),
                            (unsigned int) screenArea.getWidth(), (unsigned int) screenArea.getHeight(), AllPlanes, ZPixmap);

    juce::Image image (juce::Image::RGB, screenArea.getWidth(), screenArea.getHeight(), false);

    for (int y = 0; y < screenArea.getHeight(); ++y)
        for (int x = 0; x < screenArea.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            // With masks 0xff0000, 0x00ff00 and 0x0000ff, pixel 0x336699 gives red 0x33, green
            // 0x66 and blue 0x99.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> 16),
                                                  (juce::uint8) ((pixel & shot->green_mask) >> 8),
                                                  (juce::uint8) (pixel & shot->blue_mask)));
        }

    XDestroyImage (shot);
    return image;
}

void XDisplay::moveMouse (juce::Point<int> screenPosition)
{
    // A screen of -1 moves the pointer on the current screen.
    XTestFakeMotionEvent (connection(), -1, screenPosition.x, screenPosition.y, 0);
    XFlush (connection());
}

void XDisplay::pressLeftButton()
{
    // Button 1 is the left button.
    XTestFakeButtonEvent (connection(), 1, True, 0);
    XFlush (connection());
}

void XDisplay::releaseLeftButton()
{
    XTestFakeButtonEvent (connection(), 1, False, 0);
    XFlush (connection());
}

void XDisplay::typeKeys (const juce::String& keys)
{
    for (auto character : keys)
    {
        // Return, '.' and '-' have keysym names that differ from the character itself, while a
        // digit's keysym name is the digit.
        if (character == '\n')
            pressAndRelease ("Return");
        else if (character == '.')
            pressAndRelease ("period");
        else if (character == '-')
            pressAndRelease ("minus");
        else
            pressAndRelease (juce::String::charToString (character).toRawUTF8());
    }
}
