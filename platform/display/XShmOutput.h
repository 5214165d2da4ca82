#pragma once

// Shows a picture in an X window through a shared-memory image: the picture is drawn in memory
// the X server shares with us and shown from there, with no copy through the connection and no
// wait when it is shown; the server says when it has read it, before it is drawn on again.

#include <QImage>
#include <QRect>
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

    // A picture of `size` (RGB32) in memory shared with the server, to draw on and show with no
    // copy; null when none could be made. Its memory lasts as long as any copy of the picture.
    // The last one made is the one shown: the server lets go of the one before.
    QImage image(QSize size);
    // Whether `picture` is the last image() made, unchanged in size.
    bool holds(const QImage& picture) const;
    // Waits until the server has read every picture shown so far: only then may it be drawn on.
    // False when the connection has broken.
    bool waitUntilRead();
    // Shows `part` of `picture`, which must be held, at the same place in the window. False when
    // it could not: nothing more can be shown this way.
    bool show(const QImage& picture, const QRect& part);

private:
    XShmOutput(xcb_connection_t* connection, unsigned window, std::uint8_t depth);
    void detach();

    xcb_connection_t* connection_;
    unsigned window_;
    unsigned gc_ = 0;
    std::uint8_t depth_;
    std::uint8_t completion_ = 0; // the event type that says the server has read an image
    unsigned segment_ = 0;        // 0: none attached
    const unsigned char* memory_ = nullptr;
    QSize size_;
    int pending_ = 0; // images sent whose completion has not come back yet
};

} // namespace kj::display
