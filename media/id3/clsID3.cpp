#include "media/id3/clsID3.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kj::id3 {
namespace {

constexpr std::size_t tagSize = 128;
constexpr std::size_t genreOffset = 127;

struct Slice {
    std::size_t offset;
    std::size_t width;
};
// Title, Artist, Album, Year, Comment, in the order of clsID3::Field.
constexpr std::array<Slice, 5> slices{{{3, 30}, {33, 30}, {63, 30}, {93, 4}, {97, 30}}};

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor(const std::string& path, int flags)
        : m_fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK)) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    explicit operator bool() const { return m_fd >= 0; }
    int get() const { return m_fd; }

    // Size of the open file, or -1 unless it is a regular file (O_NONBLOCK above keeps a
    // FIFO named like a song from blocking the open).
    off_t regularFileSize() const {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    }

    bool readAt(char* data, std::size_t size, off_t offset) const {
        while (size > 0) {
            const ssize_t n = ::pread(m_fd, data, size, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = EIO; // the file ended early: it shrank under us
            if (n <= 0)
                return false;
            data += n, size -= std::size_t(n), offset += n;
        }
        return true;
    }

    bool writeAt(const char* data, std::size_t size, off_t offset) const {
        while (size > 0) {
            const ssize_t n = ::pwrite(m_fd, data, size, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = EIO; // nothing written and no reason given
            if (n <= 0)
                return false;
            data += n, size -= std::size_t(n), offset += n;
        }
        return true;
    }

private:
    int m_fd;
};

bool isRegularFile(const std::string& path) {
    // A NUL would cut the name short on its way to the system: no file has such a name.
    std::error_code ec;
    return !path.empty() && path.find('\0') == std::string::npos &&
           std::filesystem::is_regular_file(path, ec);
}

bool hasMp3Extension(std::string_view path) {
    if (path.size() < 4)
        return false;
    std::string last(path.substr(path.size() - 4));
    std::ranges::transform(last, last.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return last == ".MP3";
}

// Spaces (and only spaces) come off both ends first, then every NUL goes, wherever it
// stands: spaces before trailing NULs therefore stay.
std::string tagText(std::string_view field) {
    const auto first = field.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    field = field.substr(first, field.find_last_not_of(' ') - first + 1);
    std::string text(field);
    std::erase(text, '\0');
    return text;
}

std::string writeFailure(int error) {
    return "Could not write the tag: " + std::generic_category().message(error);
}

} // namespace

bool clsID3::fileExists() const {
    return isRegularFile(m_filename);
}

std::int16_t clsID3::Genre() const {
    return fileExists() ? m_genre : 0;
}

void clsID3::Genre(std::int16_t value) {
    if (!fileExists())
        return;
    if (value < 0 || value > 255)
        value = 255;
    TagBuffer[genreOffset] = char(value);
    m_genre = value;
}

std::string clsID3::Comment() const {
    return text(CommentField);
}
void clsID3::Comment(std::string_view value) {
    setText(CommentField, value);
}
std::string clsID3::Album() const {
    return text(AlbumField);
}
void clsID3::Album(std::string_view value) {
    setText(AlbumField, value);
}
std::string clsID3::Title() const {
    return text(TitleField);
}
void clsID3::Title(std::string_view value) {
    setText(TitleField, value);
}
std::string clsID3::Artist() const {
    return text(ArtistField);
}
void clsID3::Artist(std::string_view value) {
    setText(ArtistField, value);
}
std::string clsID3::Year() const {
    return text(YearField);
}
void clsID3::Year(std::string_view value) {
    setText(YearField, value);
}

void clsID3::Filename(std::string_view path) {
    const std::string file(path);
    if (!isRegularFile(file) || !hasMp3Extension(file))
        return deactivate();
    const FileDescriptor fd(file, O_RDONLY);
    const off_t length = fd ? fd.regularFileSize() : -1;
    if (length < off_t(tagSize))
        return deactivate(); // too short, unreadable, or no longer a regular file
    std::array<char, tagSize> block;
    if (!fd.readAt(block.data(), tagSize, length - off_t(tagSize)))
        return deactivate();
    TagBuffer = block;

    const std::string_view tag(TagBuffer.data(), tagSize);
    if (!tag.starts_with("TAG"))
        return deactivate();
    for (int f = 0; f < FieldCount; ++f)
        m_text[f] = tagText(tag.substr(slices[f].offset, slices[f].width));
    m_genre = static_cast<unsigned char>(TagBuffer[genreOffset]);
    isActive = true;
    m_filename = file;
}

std::string clsID3::SaveTag() {
    std::string result;
    if (!fileExists()) {
        result = "File not found";
    } else if (!hasMp3Extension(m_filename)) {
        result = "Wrong file extension. Must be .mp3";
    } else {
        // Only the tag block changes, so only it is written: the same file as rewriting the
        // whole content, without reading or writing the audio.
        const FileDescriptor fd(m_filename, O_RDWR);
        if (!fd) {
            result = writeFailure(errno);
        } else {
            const off_t length = fd.regularFileSize();
            const off_t at = length - off_t(tagSize);
            char marker[3];
            if (length <= off_t(tagSize)) {
                // no tag to overwrite: an empty result
            } else if (!fd.readAt(marker, 3, at)) {
                result = writeFailure(errno);
            } else if (std::string_view(marker, 3) == "TAG") {
                if (fd.writeAt(TagBuffer.data(), tagSize, at))
                    return {};
                result = writeFailure(errno);
            }
        }
    }
    deactivate();
    return result;
}

std::string clsID3::text(Field field) const {
    return fileExists() ? m_text[field] : std::string();
}

void clsID3::setText(Field field, std::string_view value) {
    if (!fileExists())
        return;
    const Slice slice = slices[field];
    std::string padded(value.substr(0, slice.width));
    padded.resize(slice.width, '\0');
    std::ranges::copy(padded, TagBuffer.begin() + std::ptrdiff_t(slice.offset));
    m_text[field] = std::move(padded);
}

void clsID3::deactivate() {
    isActive = false;
    m_filename.clear();
}

} // namespace kj::id3
