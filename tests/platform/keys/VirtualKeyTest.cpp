/*
 * Table-driven checks of virtualKeyCode, which turns a Qt key, its modifiers and an optional XKB
 * keycode into an integer code. Each Case row runs as its own parameterised test through
 * VirtualKeyTable, first for keys given with no keycode and then for keys whose physical place is
 * known. A last plain test sweeps the letter, digit and function-key ranges arithmetically. An
 * expected code of 0 marks a key that has no code.
 */
#include "platform/keys/VirtualKey.h"

#include <gtest/gtest.h>
#include <ostream>

using kj::keys::virtualKeyCode;

namespace {

// One row: a label printed on failure, the inputs handed to virtualKeyCode, and the code it must
// return.
struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode; // XKB keycode, 0 = none
    int expected;
};

// Lets gtest print a failing parameter by its label instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.what;
}

// Short names keep each table row on one line; pad is the modifier Qt sets for keys on the numeric
// keypad.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers pad = Qt::KeypadModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// Empty fixture: TestWithParam only supplies GetParam, so each instance of MapsToItsCode reads its
// Case from whichever table was instantiated.
class VirtualKeyTable : public testing::TestWithParam<Case> {};

// The label is streamed again so that a failure in a large table names the row, not just the two
// numbers.
TEST_P(VirtualKeyTable, MapsToItsCode) {
    const Case& c = GetParam();
    EXPECT_EQ(virtualKeyCode(c.key, c.modifiers, c.scanCode), c.expected) << c.what;
}

// With keycode 0 the result comes from the Qt key and modifiers alone. KeypadModifier moves digits
// from 48+d to 96+d and gives keypad operators their own codes. Shifted row symbols take the code
// of the unshifted key they sit on, e.g. Key_Colon with Shift gives 186 like Key_Semicolon, and
// Key_Exclam gives 49 like Key_1. F25, dead keys and Key_unknown give 0.
const Case keysWithoutScanCode[] = {
    {"A", Qt::Key_A, none, 0, 65},
    {"Z", Qt::Key_Z, none, 0, 90},
    {"shifted M", Qt::Key_M, shift, 0, 77},
    {"row 0", Qt::Key_0, none, 0, 48},
    {"row 9", Qt::Key_9, none, 0, 57},
    {"keypad 0", Qt::Key_0, pad, 0, 96},
    {"keypad 5", Qt::Key_5, pad, 0, 101},
    {"keypad 9", Qt::Key_9, pad, 0, 105},
    {"keypad asterisk", Qt::Key_Asterisk, pad, 0, 106},
    {"keypad plus", Qt::Key_Plus, pad, 0, 107},
    {"keypad minus", Qt::Key_Minus, pad, 0, 109},
    {"keypad period", Qt::Key_Period, pad, 0, 110},
    {"keypad decimal comma", Qt::Key_Comma, pad, 0, 110},
    {"keypad slash", Qt::Key_Slash, pad, 0, 111},
    {"keypad Enter", Qt::Key_Enter, pad, 0, 13},
    {"keypad Home without Num Lock", Qt::Key_Home, pad, 0, 36},
    {"keypad 5 without Num Lock", Qt::Key_Clear, pad, 0, 12},
    {"Return", Qt::Key_Return, none, 0, 13},
    {"Enter", Qt::Key_Enter, none, 0, 13},
    {"Escape", Qt::Key_Escape, none, 0, 27},
    {"space", Qt::Key_Space, none, 0, 32},
    {"Page Up", Qt::Key_PageUp, none, 0, 33},
    {"Page Down", Qt::Key_PageDown, none, 0, 34},
    {"End", Qt::Key_End, none, 0, 35},
    {"Home", Qt::Key_Home, none, 0, 36},
    {"Left", Qt::Key_Left, none, 0, 37},
    {"Up", Qt::Key_Up, none, 0, 38},
    {"Right", Qt::Key_Right, none, 0, 39},
    {"Down", Qt::Key_Down, none, 0, 40},
    {"Insert", Qt::Key_Insert, none, 0, 45},
    {"Delete", Qt::Key_Delete, none, 0, 46},
    {"Backspace", Qt::Key_Backspace, none, 0, 8},
    {"Tab", Qt::Key_Tab, none, 0, 9},
    {"Shift Tab", Qt::Key_Backtab, shift, 0, 9},
    {"Pause", Qt::Key_Pause, none, 0, 19},
    {"Caps Lock", Qt::Key_CapsLock, none, 0, 20},
    {"Print Screen", Qt::Key_Print, none, 0, 44},
    {"Num Lock", Qt::Key_NumLock, none, 0, 144},
    {"Scroll Lock", Qt::Key_ScrollLock, none, 0, 145},
    {"Menu", Qt::Key_Menu, none, 0, 93},
    {"left Super", Qt::Key_Super_L, none, 0, 91},
    {"F1", Qt::Key_F1, none, 0, 112},
    {"F12", Qt::Key_F12, none, 0, 123},
    {"F24", Qt::Key_F24, none, 0, 135},
    {"F25 has none", Qt::Key_F25, none, 0, 0},
    {"Shift", Qt::Key_Shift, shift, 0, 16},
    {"Ctrl", Qt::Key_Control, Qt::ControlModifier, 0, 17},
    {"Alt", Qt::Key_Alt, Qt::AltModifier, 0, 18},
    {"AltGr", Qt::Key_AltGr, none, 0, 18},
    {"mute", Qt::Key_VolumeMute, none, 0, 173},
    {"volume down", Qt::Key_VolumeDown, none, 0, 174},
    {"volume up", Qt::Key_VolumeUp, none, 0, 175},
    {"next track", Qt::Key_MediaNext, none, 0, 176},
    {"previous track", Qt::Key_MediaPrevious, none, 0, 177},
    {"media stop", Qt::Key_MediaStop, none, 0, 178},
    {"play pause", Qt::Key_MediaTogglePlayPause, none, 0, 179},
    {"play, the play pause key of X11", Qt::Key_MediaPlay, none, 0, 179},
    {"semicolon", Qt::Key_Semicolon, none, 0, 186},
    {"colon", Qt::Key_Colon, shift, 0, 186},
    {"equals", Qt::Key_Equal, none, 0, 187},
    {"plus on the row", Qt::Key_Plus, shift, 0, 187},
    {"comma", Qt::Key_Comma, none, 0, 188},
    {"minus", Qt::Key_Minus, none, 0, 189},
    {"underscore", Qt::Key_Underscore, shift, 0, 189},
    {"period", Qt::Key_Period, none, 0, 190},
    {"slash", Qt::Key_Slash, none, 0, 191},
    {"question mark", Qt::Key_Question, shift, 0, 191},
    {"grave", Qt::Key_QuoteLeft, none, 0, 192},
    {"tilde", Qt::Key_AsciiTilde, shift, 0, 192},
    {"left bracket", Qt::Key_BracketLeft, none, 0, 219},
    {"backslash", Qt::Key_Backslash, none, 0, 220},
    {"right bracket", Qt::Key_BracketRight, none, 0, 221},
    {"apostrophe", Qt::Key_Apostrophe, none, 0, 222},
    {"double quote", Qt::Key_QuoteDbl, shift, 0, 222},
    {"exclamation mark is the 1 key", Qt::Key_Exclam, shift, 0, 49},
    {"right parenthesis is the 0 key", Qt::Key_ParenRight, shift, 0, 48},
    {"asterisk on the row is the 8 key", Qt::Key_Asterisk, shift, 0, 56},
    {"a dead key has none", Qt::Key_Dead_Circumflex, none, 0, 0},
    {"unknown", Qt::Key_unknown, none, 0, 0},
};
// ByQtKey becomes the prefix of each instance's test name, so failures from the two tables are
// told apart.
INSTANTIATE_TEST_SUITE_P(ByQtKey, VirtualKeyTable, testing::ValuesIn(keysWithoutScanCode));

// XKB keycodes (evdev + 8) of a few physical keys.
constexpr quint32 scanOne = 10, scanZero = 19, scanSemicolon = 47, scanApostrophe = 48,
                  scanGrave = 49, scanQ = 24, scanA = 38, scanIso102 = 94, scanKeypad5 = 84;

// Here the keycode is non-zero, and the rows fix which input wins when it disagrees with the Qt
// key. Punctuation and digit-row keys take the code of their physical place. Letters take the
// layout's letter, and the place decides only when Qt reports Key_unknown, as in the Cyrillic row
// giving 65 from the A key's place. Keypad keys keep their keypad codes, so keypad 5 gives 101
// with or without its keycode.
const Case keysWithScanCode[] = {
    // Punctuation follows the key's place on a US keyboard, whatever the layout puts there.
    {"German o-umlaut sits on the semicolon key", Qt::Key_Odiaeresis, none, scanSemicolon, 186},
    {"German a-umlaut sits on the apostrophe key", Qt::Key_Adiaeresis, none, scanApostrophe, 222},
    {"dead circumflex on the grave key", Qt::Key_Dead_Circumflex, none, scanGrave, 192},
    {"ISO key beside left Shift", Qt::Key_Less, none, scanIso102, 226},
    // The digit row gives digits whatever symbol the layout (or Shift) puts on it.
    {"French ampersand on the 1 key", Qt::Key_Ampersand, none, scanOne, 49},
    {"French a-grave on the 0 key", Qt::Key_Agrave, none, scanZero, 48},
    {"shifted 1 key", Qt::Key_Exclam, shift, scanOne, 49},
    // Letters follow the layout; the place counts only when the layout has no Latin letter.
    {"French A on the US Q key", Qt::Key_A, none, scanQ, 65},
    {"Q on the US A key", Qt::Key_Q, none, scanA, 81},
    {"Cyrillic letter on the A key", Qt::Key_unknown, none, scanA, 65},
    // The keypad stays the keypad.
    {"keypad 5 with its scan code", Qt::Key_5, pad, scanKeypad5, 101},
    {"keypad Home with its scan code", Qt::Key_Home, pad, 79, 36},
};
// Same test body as ByQtKey; only the table differs.
INSTANTIATE_TEST_SUITE_P(ByScanCode, VirtualKeyTable, testing::ValuesIn(keysWithScanCode));

// Sweeps whole ranges that the tables only sample: Key_A..Key_Z give 'A'..'Z', and F1..F24 give
// 112..135, e.g. F12 is 112 + 11 = 123. These calls use the two-argument form, passing no keycode.
TEST(VirtualKey, EveryLetterAndDigitMapsToItsCharacter) {
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
        EXPECT_EQ(virtualKeyCode(Qt::Key(k), Qt::NoModifier), 'A' + (k - Qt::Key_A));
    // Key_0..Key_9 are consecutive in Qt, so Key_0 + d reaches each digit. The keypad check reuses
    // the same Qt key with only the modifier changed, and must land 48 higher.
    for (int d = 0; d <= 9; ++d) {
        EXPECT_EQ(virtualKeyCode(Qt::Key(Qt::Key_0 + d), Qt::NoModifier), 48 + d);
        EXPECT_EQ(virtualKeyCode(Qt::Key(Qt::Key_0 + d), Qt::KeypadModifier), 96 + d);
    }
    // The sweep stops at F24 because the table shows that F25 maps to 0.
    for (int f = 0; f < 24; ++f)
        EXPECT_EQ(virtualKeyCode(Qt::Key(Qt::Key_F1 + f), Qt::NoModifier), 112 + f);
}

} // namespace
