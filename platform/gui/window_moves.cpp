/*
 * Asks an X11 window manager to move or resize a window while the pointer is pressed in it. It
 * reads the pointer's place on the root window, lets go of the pointer and then sends a client
 * message to the root. True means the request was sent, not that the window manager acted on it.
 */
#include "gui/window_moves.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace gui {

// The window system's headers bring macros of common names: nothing else
// lives in this file.
bool start_window_move(SDL_Window* window, std::optional<ResizeDirection> resize) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads the version to know which layout of the struct the caller has, so it must be set
    // before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    // _NET_WM_MOVERESIZE's directions, and 8 for a move.
    long direction = 8;
    if (resize) {
        switch (*resize) {
            case ResizeDirection::NorthWest: direction = 0; break;
            case ResizeDirection::North: direction = 1; break;
            case ResizeDirection::NorthEast: direction = 2; break;
            case ResizeDirection::East: direction = 3; break;
            case ResizeDirection::SouthEast: direction = 4; break;
            case ResizeDirection::South: direction = 5; break;
            case ResizeDirection::SouthWest: direction = 6; break;
            case ResizeDirection::West: direction = 7; break;
        }
    }
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The message needs root coordinates; the window's own x and y are filled in but not used.
    XQueryPointer(display, xwindow, &root, &child, &root_x, &root_y, &x, &y, &mask);
    // The window manager takes the pointer only when nobody holds it.
    SDL_CaptureMouse(SDL_FALSE);
    XUngrabPointer(display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = root_x;
    event.xclient.data.l[1] = root_y;
    event.xclient.data.l[2] = direction;
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1;
    // These masks address the client that manages the root's children, the window manager.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Xlib buffers requests, so without the flush the message could wait while the drag goes on.
    XFlush(display);
    return true;
#else
    (void)window;
    (void)resize;
    return false;
#endif
}

}  // namespace gui
