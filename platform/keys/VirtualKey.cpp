#include "platform/keys/VirtualKey.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <span>
#include <utility>

namespace kj::keys {
namespace {

using Entry = std::pair<int, int>; // (Qt key or scan code, virtual-key number)

int lookup(std::span<const Entry> table, int from) {
    const auto it = std::ranges::find(table, from, &Entry::first);
    return it == table.end() ? 0 : it->second;
}

// Keys of the numeric pad, told apart from their twins by the keypad modifier. Keys the pad
// sends without Num Lock (Home, arrows, Clear, ...) are not here: they keep their own codes.
// A comma from the pad is its decimal key on layouts that write a decimal comma.
constexpr Entry keypadKeys[] = {
    {Qt::Key_0, 96},      {Qt::Key_1, 97},       {Qt::Key_2, 98},         {Qt::Key_3, 99},
    {Qt::Key_4, 100},     {Qt::Key_5, 101},      {Qt::Key_6, 102},        {Qt::Key_7, 103},
    {Qt::Key_8, 104},     {Qt::Key_9, 105},      {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},
    {Qt::Key_Minus, 109}, {Qt::Key_Period, 110}, {Qt::Key_Comma, 110},    {Qt::Key_Slash, 111},
    {Qt::Key_Enter, 13},
};

// Physical keys whose code follows their place on a US keyboard (XKB keycode = evdev + 8):
// the digit row, so that shifted or national symbols on it still give 48-57, and the OEM
// punctuation keys.
constexpr Entry usPlaceKeys[] = {
    {2 + 8, 49},   {3 + 8, 50}, {4 + 8, 51},  {5 + 8, 52},  {6 + 8, 53},   {7 + 8, 54},
    {8 + 8, 55},   {9 + 8, 56}, {10 + 8, 57}, {11 + 8, 48}, {12 + 8, 189}, // - _
    {13 + 8, 187},                                                         // = +
    {26 + 8, 219},                                                         // [ {
    {27 + 8, 221},                                                         // ] }
    {39 + 8, 186},                                                         // ; :
    {40 + 8, 222},                                                         // ' "
    {41 + 8, 192},                                                         // ` ~
    {43 + 8, 220},                                                         // \ |
    {51 + 8, 188},                                                         // , <
    {52 + 8, 190},                                                         // . >
    {53 + 8, 191},                                                         // / ?
    {86 + 8, 226}, // the extra key beside left Shift on ISO keyboards
};

// Letter keys by place, used only when the layout yields no Latin letter (Cyrillic, Greek, ...).
constexpr Entry letterPlaces[] = {
    {16 + 8, 'Q'}, {17 + 8, 'W'}, {18 + 8, 'E'}, {19 + 8, 'R'}, {20 + 8, 'T'}, {21 + 8, 'Y'},
    {22 + 8, 'U'}, {23 + 8, 'I'}, {24 + 8, 'O'}, {25 + 8, 'P'}, {30 + 8, 'A'}, {31 + 8, 'S'},
    {32 + 8, 'D'}, {33 + 8, 'F'}, {34 + 8, 'G'}, {35 + 8, 'H'}, {36 + 8, 'J'}, {37 + 8, 'K'},
    {38 + 8, 'L'}, {44 + 8, 'Z'}, {45 + 8, 'X'}, {46 + 8, 'C'}, {47 + 8, 'V'}, {48 + 8, 'B'},
    {49 + 8, 'N'}, {50 + 8, 'M'},
};

// Every other key with a virtual-key number. Punctuation is listed by the characters a US
// keyboard puts on each key, shifted or not, so the code names the key, not the character.
constexpr Entry namedKeys[] = {
    {Qt::Key_Cancel, 3},
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Mode_switch, 31},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Select, 41},
    {Qt::Key_Printer, 42},
    {Qt::Key_Execute, 43},
    {Qt::Key_Print, 44},
    {Qt::Key_SysReq, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_Sleep, 95},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Back, 166},
    {Qt::Key_Forward, 167},
    {Qt::Key_Refresh, 168},
    {Qt::Key_Stop, 169},
    {Qt::Key_Search, 170},
    {Qt::Key_Favorites, 171},
    {Qt::Key_HomePage, 172},
    {Qt::Key_VolumeMute, 173},
    {Qt::Key_VolumeDown, 174},
    {Qt::Key_VolumeUp, 175},
    {Qt::Key_MediaNext, 176},
    {Qt::Key_MediaPrevious, 177},
    {Qt::Key_MediaStop, 178},
    {Qt::Key_MediaTogglePlayPause, 179},
    {Qt::Key_MediaPlay, 179}, // the play/pause key of PC keyboards arrives as "play"
    {Qt::Key_MediaPause, 179},
    {Qt::Key_LaunchMail, 180},
    {Qt::Key_LaunchMedia, 181},
    {Qt::Key_Launch0, 182},
    {Qt::Key_Launch1, 183},
    {Qt::Key_Calculator, 183},
    {Qt::Key_Play, 250},
    {Qt::Key_Zoom, 251},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

} // namespace

int virtualKeyCode(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const int code = lookup(keypadKeys, key))
            return code;
    }
    if (scanCode != 0) {
        if (const int code = lookup(usPlaceKeys, int(scanCode)))
            return code;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key; // the numbers are the keys' ASCII capitals and digits
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    if (const int code = lookup(namedKeys, key))
        return code;
    return scanCode != 0 ? lookup(letterPlaces, int(scanCode)) : 0;
}

int virtualKeyCode(const QKeyEvent& event) {
    // Only these platform plugins report XKB keycodes; elsewhere the scan code means
    // something else or nothing.
    const QString platform = QGuiApplication::platformName();
    const bool xkbKeycodes = platform == u"xcb" || platform.startsWith(u"wayland");
    return virtualKeyCode(static_cast<Qt::Key>(event.key()), event.modifiers(),
                          xkbKeycodes ? event.nativeScanCode() : 0);
}

} // namespace kj::keys
