#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kj::tintscout {

// Asks the user for a colour, starting at `initial`; nothing when the user cancels.
using ColorChooser = std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)>;

// The system's colour dialog, modal over `parent`.
std::optional<QColor> chooseWithColorDialog(QWidget* parent, const QColor& initial);

// The window: "Color=", the number in Text1, and the GetColor button (also pressed by
// Enter). The chooser is a parameter so that tests can answer for the user.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(ColorChooser chooser = chooseWithColorDialog, QWidget* parent = nullptr);

    QLineEdit& text1() const { return *Text1; }
    QPushButton& command1() const { return *Command1; }

public slots:
    // Shows the dialog; the number of the colour now held replaces Text1's text.
    void Command1_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ColorChooser m_chooser;
    QColor m_color = Qt::black; // the dialog's colour: black until one is chosen
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
};

} // namespace kj::tintscout
