// The file TagLib reads a song's tags through. TagLib finds tags wherever it looks for them (an
// "ID3" before the first MPEG frame, "fLaC" anywhere, a RIFF chunk) and reads each tag block
// whole, pictures included; so the bounds are kept here, on what it really reads, rather than
// guessed from where a tag ought to start.
#pragma once

#include <cstdint>
#include <string>
#include <taglib/tfilestream.h>
#include <taglib/tiostream.h>

namespace kj::tags {

class GuardedStream : public TagLib::IOStream {
public:
    // Opens `path` for reading only; TagLib may read at most `budget` bytes of it in all.
    GuardedStream(const std::string& path, std::uint64_t budget);

    // Whether a read was refused for passing the budget: what TagLib made of the file then is
    // incomplete and is not to be used.
    bool overrun() const { return overrun_; }

    TagLib::FileName name() const override { return file_.name(); }
    // Past the budget every read gives nothing. The body of an ID3v2 tag (the read just after
    // its header) whose chapter frames nest too deep reads as empty: TagLib sees the tag empty.
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.isOpen(); }
    void seek(long offset, Position p) override { file_.seek(offset, p); }
    void clear() override { file_.clear(); }
    long tell() const override { return file_.tell(); }
    long length() override { return file_.length(); }
    void truncate(long) override {}

private:
    TagLib::FileStream file_;
    std::uint64_t left_;
    bool overrun_ = false;
    std::string id3Header_; // the ID3v2 header read last, and where its body starts
    long id3Body_ = -1;
};

} // namespace kj::tags
