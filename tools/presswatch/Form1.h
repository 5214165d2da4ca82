#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kj::presswatch {

// A key code as shown: decimal, with one leading space in place of the sign (" 65").
QString keyCodeCaption(int code);

// The window: "Keycode=" and, while a key is held, that key's code. It has no element that
// takes the focus, so every key comes to the window itself.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    QString caption() const; // the text of Label1

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab is a key like any other

private:
    QLabel* Label2;
    QLabel* Label1;
};

} // namespace kj::presswatch
