// How the texts of the settings file become numbers, colours, key codes and flags, and how a
// number is written back. Every function takes the text exactly as `ReadSetting` returns it.
#pragma once

#include "jukebox/core/SettingKeys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kj {

// A colour: red in the low byte, then green, then blue (0x00BBGGRR).
using ColorValue = std::uint32_t;

// A number written in full: optional blanks and sign, digits with an optional fraction and
// exponent, optional blanks. Anything else (empty, words, a path) is no number.
std::optional<double> ParseNumber(std::string_view text);

// The value of the number at the start of the text, blanks skipped; 0 when there is none.
double LeadingNumber(std::string_view text);

// The nearest 32-bit integer, halves to the even one; nothing when out of range.
std::optional<std::int32_t> RoundToInt32(double value);

// Up to 15 significant digits, "." as separator, no trailing zeros: 255, 252.45, 127.5.
std::string NumberToText(double value);

// Colour settings: a whole number (fractions rounded) from 0 to 16777215. Anything else gives
// nothing, and the element keeps the colour it was created with.
std::optional<ColorValue> ColorFromText(std::string_view text);

// Key codes: a whole number in the 16-bit range; anything else leaves the command without a key.
std::optional<std::int16_t> KeyCodeFromText(std::string_view text);

// "dont tamper with"/"shuffle": on when the leading number is not 0.
bool ShuffleFromText(std::string_view text);

// "dont tamper with"/"visnum": the leading number rounded down; 0 when outside the 16-bit range.
std::int16_t VisnumFromText(std::string_view text);

// "Kestrivane"/"SuperRandom": only the exact text "1" turns it on.
bool SuperRandomFromText(std::string_view text);
// The on/off keys of "Kestrivane" ("BootProgress", "BatchHandOver", "PreferFullTags"): on only
// for "1"; absent (the file's own path) is off.
bool SwitchFromText(std::string_view text);
// A count of the "Kestrivane" section ("MaxQueue", "SongsPerCoin"): a whole number of at least 1;
// anything else, absent included, gives `fallback`.
std::int64_t CountFromText(std::string_view text, std::int64_t fallback);

// A duration in seconds ("CursorSeconds", "FollowDelaySeconds"): a number of at least 0 and at
// most a day; anything else, absent included, gives nothing.
std::optional<double> SecondsFromText(std::string_view text);

// "dont tamper with"/"volumestate": the volume 0..255. A text that is no number counts as 255 (the
// start-up volume); a number outside the scale is held to its nearer end.
double VolumeFromText(std::string_view text);

// The volume as the player's message carries it: the nearest integer, halves to the even one.
std::int32_t VolumeForPlayer(double volume);

// Section "Visualizations": the defaults for a value that is no number.
using settings::kDefaultAdjustmentBuffer;
using settings::kDefaultNumberOfColors;
using settings::kDefaultSpeed;

// A "Visualizations" number, or `fallback` when the text is no number.
double VisualNumber(std::string_view text, double fallback);

// "Speed" as the 32-bit start of the band sweep (`xCount`); the default speed when no number.
std::int32_t SweepStartFromText(std::string_view text);

} // namespace kj
