#pragma once

#include "jukebox/library/RandomPlay.h"

#include <filesystem>
#include <string_view>

// "rndbuffer.m3u": the random pool kept across restarts. One number per line, in pool order,
// enclosed in double quotes and ended by CR LF; an empty file is an empty pool.
namespace kj::library {

// The setting "SuperRandom" turns the kept pool on only when it is exactly "1".
bool IsSuperRandom(std::string_view superRandomSetting);

// The pool of `file` when `superRandomSetting` is "1", else an empty pool. Each line is cleaned of
// spaces around it and of every CR, LF, TAB and double quote; lines that then hold no plain
// decimal number are dropped. A missing or unreadable file, one that is no regular file (a FIFO,
// a device) or one too big for any pool is an empty pool.
RandomPool LoadRandomPool(const std::filesystem::path& file, std::string_view superRandomSetting);

// The text of the file for `pool`.
std::string FormatRandomPool(const RandomPool& pool);

// Writes the pool (when `srandom`; else an empty file) through a temporary file and a rename.
bool SaveRandomPool(const std::filesystem::path& file, const RandomPool& pool, bool srandom);

} // namespace kj::library
