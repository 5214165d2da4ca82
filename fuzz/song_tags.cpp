// The tags beyond ID3v1 and the embedded pictures: any bytes, as a file of each kind TagLib
// reads, through the text, the pictures and their decoding at a cover box's size.
#include "fuzz/FuzzSupport.h"
#include "media/covers/CoverPictures.h"
#include "media/tags/SongTags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    static const char* const kExtensions[] = {"mp3", "flac", "ogg", "opus", "m4a",
                                              "wv",  "ape",  "wma", "aif",  "wav"};
    if (size == 0)
        return 0;
    // The first byte picks the kind of file, the rest is its content.
    const auto file = scratch.path(std::string("song.") + kExtensions[data[0] % 10]);
    kj::fuzz::WriteBytes(file, kj::fuzz::AsText(data + 1, size - 1));

    const kj::tags::SongText text = kj::tags::ReadText(file.string());
    for (const QString* field : {&text.title, &text.artist, &text.album})
        FUZZ_CHECK(field->size() <= kj::tags::kMaxTextLength);
    for (const kj::tags::Picture& p : kj::tags::ReadPictures(file.string())) {
        FUZZ_CHECK(std::uint64_t(p.data.size()) < size);
        const QImage picture = kj::media::DecodePicture(p.data, QSize(80, 60));
        FUZZ_CHECK(picture.isNull() || picture.size() == QSize(80, 60));
    }
    return 0;
}
