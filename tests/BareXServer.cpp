#include "BareXServer.h"

#include <X11/Xlib.h>

#include <initializer_list>

bool prepareBareXServer()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
        XInternAtom (display, name, False);

    // The connection stays open until the program ends: an X server that loses its last client
    // resets and forgets its atoms.
    XSync (display, False);
    return true;
}
