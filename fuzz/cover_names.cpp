// Album texts (tag bytes) as cover file names: whatever the text, a cover found lies inside the
// covers folder.
#include "fuzz/FuzzSupport.h"
#include "media/covers/Covers.h"

namespace fs = std::filesystem;

namespace {

// A covers folder with a picture, one in a subfolder, and a picture beside the folder.
fs::path MakeCovers(const kj::fuzz::Scratch& scratch) {
    const fs::path covers = scratch.path("Albums");
    fs::create_directories(covers / "Sub");
    kj::fuzz::WriteBytes(covers / "Best Album.jpg", "jpg");
    kj::fuzz::WriteBytes(covers / "Sub" / "Inner.jpg", "jpg");
    kj::fuzz::WriteBytes(scratch.path("Outside.jpg"), "jpg");
    return covers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    static const fs::path covers = MakeCovers(scratch);
    const std::string_view album = kj::fuzz::AsText(data, size);
    for (const std::string& name :
         {kj::media::FrontCoverName(album), kj::media::BackCoverName(album), std::string(album)}) {
        const auto found = kj::media::FindCover(covers, name);
        if (!found)
            continue;
        const fs::path inside = found->lexically_normal().lexically_relative(covers);
        FUZZ_CHECK(!inside.empty() && *inside.begin() != ".." && fs::is_regular_file(*found));
    }
    return 0;
}
