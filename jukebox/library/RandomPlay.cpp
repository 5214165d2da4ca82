#include "jukebox/library/RandomPlay.h"

#include "jukebox/library/PlayRequest.h"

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

void DropPastTheEnd(RandomPool& pool, Position playlistCount) {
    if (playlistCount <= 0)
        return;
    std::erase_if(pool, [playlistCount](const std::string& entry) {
        return NumberOf(entry) > playlistCount;
    });
}

std::optional<Position> DrawRandomSong(RandomPool& pool, Position playlistCount,
                                       const UniformSource& uniform) {
    // Every pass removes a number, and a refill holds a song for each number but 0: this ends.
    for (;;) {
        if (pool.empty()) {
            if (playlistCount <= 0)
                return std::nullopt;
            FillRandomPool(pool, playlistCount);
        }
        const auto n = static_cast<Position>(pool.size());
        auto r = static_cast<Position>(std::floor(uniform() * static_cast<double>(n - 1)));
        r = std::clamp<Position>(r, 0, n - 1);
        const std::int64_t v = NumberOf(pool[static_cast<std::size_t>(r)]);
        if (v < 1 || v > playlistCount) {
            // Names no song: the player would go on with the one it plays. All such numbers go
            // at once; one erase each would cost the pool's length each time.
            std::erase_if(pool, [playlistCount](const std::string& entry) {
                const std::int64_t number = NumberOf(entry);
                return number < 1 || number > playlistCount;
            });
            continue;
        }
        pool.erase(pool.begin() + r);
        return v - 1;
    }
}

void GetRandomSong(RandomPool& pool, Position playlistCount, const UniformSource& uniform,
                   const RandomSongHooks& hooks) {
    const auto entry = DrawRandomSong(pool, playlistCount, uniform);
    if (!entry)
        return;
    PlayEntry(hooks.send, *entry, playlistCount);
    hooks.setPageStart(*entry);
    hooks.showCardZero();
}

void PutBack(RandomPool& pool, Position entry) {
    std::string number = std::to_string(entry + 1);
    if (std::ranges::find(pool, number) == pool.end())
        pool.push_back(std::move(number));
}

} // namespace kj::library
