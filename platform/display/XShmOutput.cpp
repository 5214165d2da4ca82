#include "platform/display/XShmOutput.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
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

// The pixel layout of RGB32 on this machine: 32 bits a pixel, blue in the lowest byte, then
// green and red.
bool takesRgb32(xcb_connection_t* c, std::uint8_t depth, xcb_visualid_t visual) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsbFirst != (QSysInfo::ByteOrder == QSysInfo::LittleEndian) || depth != 24)
        return false;
    bool pixels = false;
    const xcb_format_t* format = xcb_setup_pixmap_formats(setup);
    for (int n = xcb_setup_pixmap_formats_length(setup); n > 0; --n, ++format)
        if (format->depth == depth)
            pixels = format->bits_per_pixel == 32 && format->scanline_pad == 32;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return pixels && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
    return false;
}

// Qt's own connection to the server, where its windows are made.
xcb_connection_t* qtConnection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool XShmOutput::onX() {
    return qtConnection() != nullptr;
}

// The server is the one of $DISPLAY, as for Qt (unless Qt was told another on its command line).
std::unique_ptr<XShmOutput> XShmOutput::open(unsigned long window) {
    xcb_connection_t* qt = qtConnection();
    if (!qt || window == 0)
        return nullptr;
    // The window was just made on Qt's connection: once Qt's round trip is back, it exists.
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    const auto id = static_cast<xcb_window_t>(window);
    const auto version = owned(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    const auto attributes =
        owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    const bool byDescriptor =
        version && (version->major_version > 1 ||
                    (version->major_version == 1 && version->minor_version >= 2));
    if (!byDescriptor || !geometry || !attributes ||
        !takesRgb32(c, geometry->depth, attributes->visual)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<XShmOutput>(new XShmOutput(c, id, geometry->depth));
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
    detach();
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

// The server lets go of the memory; the pictures on it keep their own mapping of it.
void XShmOutput::detach() {
    if (segment_ != 0)
        xcb_shm_detach(connection_, segment_);
    segment_ = 0;
    memory_ = nullptr;
    size_ = QSize();
}

namespace {

struct Mapping {
    void* memory;
    std::size_t bytes;
};

void unmap(void* mapping) {
    const auto* m = static_cast<Mapping*>(mapping);
    ::munmap(m->memory, m->bytes);
    delete m;
}

} // namespace

// Memory shared with the server through a descriptor it maps itself: each side unmaps its own.
QImage XShmOutput::image(QSize size) {
    if (!waitUntilRead() || size.isEmpty())
        return {};
    detach();
    const auto bytes = 4 * static_cast<std::size_t>(size.width()) * std::size_t(size.height());
    const int fd = ::memfd_create("kj-pane", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    void* memory = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        ::close(fd);
        return {};
    }
    const unsigned segment = xcb_generate_id(connection_);
    // The request takes the descriptor and closes it once sent.
    const auto error = owned(xcb_request_check(
        connection_, xcb_shm_attach_fd_checked(connection_, segment, fd, /*read_only=*/1)));
    if (error || xcb_connection_has_error(connection_)) {
        ::munmap(memory, bytes);
        return {};
    }
    segment_ = segment;
    memory_ = static_cast<const unsigned char*>(memory);
    size_ = size;
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), 4 * size.width(),
                  QImage::Format_RGB32, unmap, new Mapping{memory, bytes});
}

bool XShmOutput::holds(const QImage& picture) const {
    return memory_ && picture.constBits() == memory_ && picture.size() == size_ &&
           picture.format() == QImage::Format_RGB32;
}

// The server reads an image when it carries out the request, so the memory is changed only
// once it says it has. By the next picture it long has: this reads what is already there.
bool XShmOutput::waitUntilRead() {
    while (pending_ > 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event)
            event = xcb_wait_for_event(connection_);
        if (!event)
            return false;                             // the connection broke
        const bool error = event->response_type == 0; // no completion comes for that request
        if ((event->response_type & 0x7F) == completion_)
            --pending_;
        std::free(event);
        if (error)
            return false; // the window is gone, or does not take the picture
    }
    return !xcb_connection_has_error(connection_);
}

bool XShmOutput::show(const QImage& picture, const QRect& part) {
    if (!holds(picture) || xcb_connection_has_error(connection_))
        return false;
    const QRect area = part & picture.rect();
    if (area.isEmpty())
        return true;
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
