#include "platform/display/XShmOutput.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace kj::display {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> owned(Reply* reply) {
    return {reply, &std::free};
}

// The pixel layout of RGB32 on this machine: 32 bits a pixel, blue in the lowest byte.
bool takesRgb32(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsbFirst != (QSysInfo::ByteOrder == QSysInfo::LittleEndian) || depth != 24)
        return false;
    const xcb_format_t* format = xcb_setup_pixmap_formats(setup);
    for (int n = xcb_setup_pixmap_formats_length(setup); n > 0; --n, ++format)
        if (format->depth == depth)
            return format->bits_per_pixel == 32 && format->scanline_pad == 32;
    return false;
}

} // namespace

bool XShmOutput::onX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The server is the one of $DISPLAY, as for Qt.
std::unique_ptr<XShmOutput> XShmOutput::open(unsigned long window) {
    if (!onX() || window == 0)
        return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    const auto version = owned(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    const auto geometry = owned(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(window)), nullptr));
    const bool byDescriptor =
        version && (version->major_version > 1 ||
                    (version->major_version == 1 && version->minor_version >= 2));
    if (!byDescriptor || !geometry || !takesRgb32(c, geometry->depth)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<XShmOutput>(
        new XShmOutput(c, static_cast<unsigned>(window), geometry->depth));
}

XShmOutput::XShmOutput(xcb_connection_t* connection, unsigned window, std::uint8_t depth)
    : connection_(connection), window_(window), depth_(depth) {
    completion_ = static_cast<std::uint8_t>(
        xcb_get_extension_data(connection_, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION);
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

XShmOutput::~XShmOutput() {
    release();
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

void XShmOutput::release() {
    if (segment_ != 0)
        xcb_shm_detach(connection_, segment_);
    if (memory_)
        ::munmap(memory_, size_);
    segment_ = 0;
    memory_ = nullptr;
    size_ = 0;
}

// Memory shared with the server through a descriptor it maps itself: ours can go at any time.
bool XShmOutput::reserve(std::size_t bytes) {
    if (bytes <= size_)
        return true;
    release();
    const int fd = ::memfd_create("kj-pane", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    const unsigned segment = xcb_generate_id(connection_);
    // The request takes the descriptor and closes it once sent.
    const auto error = owned(xcb_request_check(
        connection_, xcb_shm_attach_fd_checked(connection_, segment, fd, /*read_only=*/1)));
    if (error || xcb_connection_has_error(connection_)) {
        ::munmap(memory, bytes);
        return false;
    }
    segment_ = segment;
    memory_ = static_cast<unsigned char*>(memory);
    size_ = bytes;
    return true;
}

// The server reads an image when it carries out the request, so the memory is changed only
// once it says it has. By the next picture it long has: this reads what is already there.
bool XShmOutput::waitUntilRead() {
    while (pending_ > 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event)
            event = xcb_wait_for_event(connection_);
        if (!event)
            return false; // the connection broke
        if ((event->response_type & 0x7F) == completion_)
            --pending_;
        std::free(event); // errors too: a window gone before us is no matter
    }
    return !xcb_connection_has_error(connection_);
}

bool XShmOutput::show(const QImage& picture, const QRect& part) {
    const QRect area = part & picture.rect();
    if (!waitUntilRead())
        return false;
    if (area.isEmpty() || picture.format() != QImage::Format_RGB32)
        return true;
    const std::size_t row = 4 * static_cast<std::size_t>(picture.width());
    if (!reserve(row * static_cast<std::size_t>(picture.height())))
        return false;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(memory_ + y * row + 4 * static_cast<std::size_t>(area.left()),
                    picture.constScanLine(y) + 4 * area.left(), 4 * std::size_t(area.width()));
    xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(picture.width()),
                      static_cast<std::uint16_t>(picture.height()),
                      static_cast<std::uint16_t>(area.x()), static_cast<std::uint16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()),
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, /*send_event=*/1, segment_, 0);
    ++pending_;
    return xcb_flush(connection_) > 0;
}

} // namespace kj::display
