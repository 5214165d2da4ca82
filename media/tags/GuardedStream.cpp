/*
 * Every read TagLib makes passes through readBlock, which charges it against a byte budget and
 * screens the read that follows an ID3v2 header for deep chapter nesting.
 */
#include "media/tags/GuardedStream.h"

#include "media/tags/ChapterNesting.h"

namespace kj::tags {

GuardedStream::GuardedStream(const std::string& path, std::uint64_t budget)
    : file_(path.c_str(), true), left_(budget) {}

TagLib::ByteVector GuardedStream::readBlock(unsigned long length) {
    // Once one read has been refused, every later read is refused too, even a smaller one that
    // would still fit.
    if (overrun_ || length > left_) {
        overrun_ = true;
        return {};
    }
    const long at = file_.tell();
    const TagLib::ByteVector block = file_.readBlock(length);
    left_ -= block.size();
    const std::string_view bytes(block.data(), block.size());
    if (at == id3Body_ && ChaptersTooDeep(id3Header_, bytes)) {
        id3Body_ = -1;
        return {};
    }
    constexpr std::size_t kId3Header = 10;
    if (bytes.size() == kId3Header && bytes.substr(0, 3) == "ID3") {
        id3Header_ = bytes;
        id3Body_ = at + long(kId3Header);
    } else {
        id3Body_ = -1;
    }
    return block;
}

} // namespace kj::tags
