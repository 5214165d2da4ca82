#pragma once

// Shows a picture in an X window through a shared-memory image: the X server reads the pixels
// from memory it shares with us, with no copy through the connection and no wait for the
// server to finish before the next picture is drawn elsewhere.

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace kj::display {

class XShmOutput {
public:
    // An output to `window`; null unless the application runs on X, the server shares memory
    // images (by descriptor) and the window takes 32-bit pixels laid out as RGB32.
    static std::unique_ptr<XShmOutput> open(unsigned long window);
    // Whether the application runs on X at all: only then are its windows X windows.
    static bool onX();
    ~XShmOutput();
    XShmOutput(const XShmOutput&) = delete;
    XShmOutput& operator=(const XShmOutput&) = delete;

    // Shows `part` of `picture` (RGB32) at the same place in the window. False when it could
    // not (the connection broke, no memory to share): nothing more can be shown this way.
    bool show(const QImage& picture, const QRect& part);

private:
    XShmOutput(xcb_connection_t* connection, unsigned window, std::uint8_t depth);
    bool waitUntilRead();
    bool reserve(std::size_t bytes);
    void release();

    xcb_connection_t* connection_;
    unsigned window_;
    unsigned gc_ = 0;
    std::uint8_t depth_;
    std::uint8_t completion_ = 0; // the event type that says the server has read an image
    unsigned segment_ = 0;        // 0: none attached
    unsigned char* memory_ = nullptr;
    std::size_t size_ = 0;
    int pending_ = 0; // images sent whose completion has not come back yet
};

} // namespace kj::display
