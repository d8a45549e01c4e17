#include "app/frame/KeyboardLocks.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

namespace quillon {

#if QT_CONFIG(xcb)
namespace {

// The indicator of that name in the keyboard map; FALSE when the map has none.
bool ReadIndicator(Display* display, const char* name, bool& on)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return false;
    int lit = 0;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &lit, nullptr, nullptr))
        return false;
    on = lit != 0;
    return true;
}

} // namespace
#endif

std::optional<KeyboardLocks> ReadKeyboardLocks()
{
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    KeyboardLocks locks;
    if (!ReadIndicator(display, "Caps Lock", locks.caps) || !ReadIndicator(display, "Num Lock", locks.num))
        return std::nullopt;
    // Many keymaps name no Scroll Lock indicator; that one reads as off.
    ReadIndicator(display, "Scroll Lock", locks.scroll);
    return locks;
#else
    return std::nullopt;
#endif
}

} // namespace quillon
