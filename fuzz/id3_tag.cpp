// The tag reader: any file named *.mp3, read, then one field written back in place.
#include "fuzz/FuzzSupport.h"
#include "media/id3/clsID3.h"

#include <cstring>

using kj::id3::clsID3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    const auto file = scratch.path("song.mp3");
    const std::string_view bytes = kj::fuzz::AsText(data, size);
    kj::fuzz::WriteBytes(file, bytes);

    clsID3 tag;
    tag.Filename(file.string());
    const bool tagged = size >= 128 && bytes.substr(size - 128, 3) == "TAG";
    FUZZ_CHECK(tag.isActive == tagged);
    if (!tagged)
        return 0;
    const std::string fields[] = {tag.Title(), tag.Artist(), tag.Album(), tag.Comment()};
    for (const std::string& field : fields)
        FUZZ_CHECK(field.size() <= 30 && field.find('\0') == std::string::npos);
    FUZZ_CHECK(tag.Year().size() <= 4);
    FUZZ_CHECK(tag.Genre() == static_cast<unsigned char>(bytes.back()));

    // A new title (the file's first bytes) goes back over the old one and nowhere else.
    const std::string_view title = bytes.substr(0, std::min<std::size_t>(size % 41, size));
    tag.Title(title);
    const std::string result = tag.SaveTag();
    FUZZ_CHECK(result.empty());
    const std::string after = kj::fuzz::ReadBytes(file);
    FUZZ_CHECK(after.size() == size);
    if (size == 128)
        return 0; // a file that is only a tag has no audio to keep it from: left as it was
    std::string expected(bytes);
    std::string padded(title.substr(0, 30));
    padded.resize(30, '\0');
    expected.replace(size - 125, 30, padded);
    FUZZ_CHECK(after == expected);

    clsID3 again;
    again.Filename(file.string());
    FUZZ_CHECK(again.isActive && again.Artist() == fields[1] && again.Album() == fields[2] &&
               again.Comment() == fields[3] && again.Genre() == tag.Genre());
    return 0;
}
