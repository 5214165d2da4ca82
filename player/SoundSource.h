#pragma once
// What an output plays: signed 16-bit stereo frames asked for from the output's own thread.
#include <cstddef>
#include <cstdint>

namespace kj::player {

class SoundSource {
public:
    // Gives up to `frames` frames; with `pad`, always all of them (silence where no sound is
    // ready), else only the sound that is ready. How many frames were given.
    virtual std::size_t fill(std::int16_t* out, std::size_t frames, bool pad) = 0;
    // More sound is on its way: a fill that came short should be asked again soon.
    virtual bool expectsSound() const = 0;

protected:
    ~SoundSource() = default;
};

} // namespace kj::player
