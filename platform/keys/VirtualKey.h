#pragma once

#include <Qt>
#include <QtGlobal>

class QKeyEvent;

namespace kj::keys {

// The virtual-key number of a key, the number the key settings of jukebox.ini hold
// (A-Z 65-90, digits 48-57, keypad digits 96-105, Enter 13, Esc 27, ...); 0 when the key
// has none.
//
// scanCode is the XKB keycode of the physical key (evdev code + 8, what Qt reports on X11
// and Wayland), or 0 when unknown. When given, it decides the digit row and the punctuation
// keys by their place on a US keyboard, whatever the layout; letters still follow the
// layout and fall back to the physical place only when the layout gives no Latin letter.
int virtualKeyCode(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0);

// The same for a delivered key event; its scan code is used only where the running
// platform plugin reports XKB keycodes.
int virtualKeyCode(const QKeyEvent& event);

} // namespace kj::keys
