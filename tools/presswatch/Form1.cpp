#include "tools/presswatch/Form1.h"

#include "platform/keys/VirtualKey.h"

#include <QKeyEvent>
#include <QLabel>

namespace kj::presswatch {
namespace {

// The window is laid out in twips, 15 to a pixel at 96 dpi.
constexpr int px(int twips) {
    return (twips + 7) / 15;
}

} // namespace

QString keyCodeCaption(int code) {
    return code < 0 ? QString::number(code) : u' ' + QString::number(code);
}

Form1::Form1(QWidget* parent)
    : QWidget(parent), Label2(new QLabel("Keycode=", this)), Label1(new QLabel(this)) {
    setWindowTitle("KeyCode");
    resize(px(2388), px(576));
    setFocusPolicy(Qt::StrongFocus);
    Label2->setGeometry(0, 0, px(1092), px(612));
    Label1->setGeometry(px(1200), 0, px(1212), px(492));
    Label1->setFont(QFont("MS Sans Serif", 18));
}

QString Form1::caption() const {
    return Label1->text();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    Label1->setText(keyCodeCaption(kj::keys::virtualKeyCode(*event)));
}

void Form1::keyReleaseEvent(QKeyEvent* event) {
    // Some platforms send a release before each automatic repeat; the key is still held then.
    if (!event->isAutoRepeat())
        Label1->clear();
}

} // namespace kj::presswatch
