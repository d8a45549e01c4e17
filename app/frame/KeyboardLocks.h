#pragma once
// The keyboard's lock states (Caps, Num and Scroll Lock) as the X server's keyboard extension
// shows them on its indicators, read through the X connection Qt already holds. Where there is no
// such state to read (Wayland, the offscreen platform, an X server without the extension) nothing
// is known.

#include <optional>

namespace quillon {

struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The states now, or nothing where none can be read.
std::optional<KeyboardLocks> ReadKeyboardLocks();

} // namespace quillon
