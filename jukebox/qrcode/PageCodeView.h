// The phone page's QR code with its address written under it, on a white plate: each module a
// whole number of pixels, so that a phone's camera reads it from across the counter.
#pragma once

#include "jukebox/qrcode/QrCode.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace kj::qrcode {

class PageCodeView : public QWidget {
    Q_OBJECT
public:
    explicit PageCodeView(QWidget* parent);
    // Shows the code of `address` at `place` (from PlaceCode for `code`), the address in
    // `fontName`; an empty code or a place without room hides the view.
    void showCode(const QString& address, const Modules& code, const CodePlace& place,
                  const QString& fontName);
    QString address() const { return address_; }
    // Where the code with its quiet zone lies, in the window's coordinates.
    QRect codeRect() const { return codeRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString address_;
    QImage modules_; // one pixel a module, quiet zone included
    QRect codeRect_, textRect_;
};

} // namespace kj::qrcode
