#include "jukebox/library/RandomPlay.h"

#include "platform/messages/PlayerMessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>

namespace kj::library {
namespace {

// Pool entries are written by FillRandomPool and LoadRandomPool only, so they always parse.
std::int64_t NumberOf(const std::string& entry) {
    std::int64_t value = 0;
    std::from_chars(entry.data(), entry.data() + entry.size(), value);
    return value;
}

} // namespace

UniformSource MakeUniformSource() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

void FillRandomPool(RandomPool& pool, Position playlistCount) {
    pool.reserve(pool.size() + static_cast<std::size_t>(std::max<Position>(playlistCount, 0)) + 1);
    for (Position v = 0; v <= playlistCount; ++v)
        pool.push_back(std::to_string(v));
}

void GetRandomSong(RandomPool& pool, Position playlistCount, const UniformSource& uniform,
                   const RandomSongHooks& hooks) {
    // An empty pool is refilled and then drawn from, as the refilling call's inner call would;
    // the refilling call itself adds nothing after it.
    if (pool.empty())
        FillRandomPool(pool, playlistCount);

    const auto n = static_cast<Position>(pool.size());
    auto r = static_cast<Position>(std::floor(uniform() * static_cast<double>(n - 1)));
    r = std::clamp<Position>(r, 0, n - 1);

    const std::int64_t v = NumberOf(pool[static_cast<std::size_t>(r)]);
    hooks.send.user(v, win::player::kSetCurrent);
    hooks.send.command(win::player::kPrevious);
    pool.erase(pool.begin() + r);

    if (playlistCount > 0)
        hooks.setPageStart(std::clamp<Position>(v - 1, 0, playlistCount - 1));
    hooks.showCardZero();
}

} // namespace kj::library
