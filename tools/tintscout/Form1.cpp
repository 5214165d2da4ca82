#include "tools/tintscout/Form1.h"

#include "tools/tintscout/ColorNumber.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kj::tintscout {
namespace {

// The window is laid out in twips, 15 to a pixel at 96 dpi.
constexpr int px(int twips) {
    return (twips + 7) / 15;
}

} // namespace

std::optional<QColor> chooseWithColorDialog(QWidget* parent, const QColor& initial) {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

Form1::Form1(ColorChooser chooser, QWidget* parent)
    : QWidget(parent), m_chooser(std::move(chooser)), Label1(new QLabel("Color=", this)),
      Text1(new QLineEdit(this)), Command1(new QPushButton("GetColor", this)) {
    setWindowTitle("Form1");
    resize(px(2712), px(864));
    Label1->setGeometry(px(120), px(120), px(972), px(372));
    Text1->setGeometry(px(720), px(60), px(1692), px(372));
    Command1->setGeometry(px(120), px(480), px(972), px(372));
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::Command1_Click() {
    // Cancelling keeps the colour held before, so its number shows again.
    if (const std::optional<QColor> chosen = m_chooser(this, m_color))
        m_color = *chosen;
    Text1->setText(colorNumber(m_color));
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // GetColor is the window's default button: Enter presses it wherever the focus is (the
    // text box passes Enter on to the window).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Command1->click();
    else
        QWidget::keyPressEvent(event);
}

} // namespace kj::tintscout
