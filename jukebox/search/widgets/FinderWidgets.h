// The search line and the on-screen letter grid: drawn opaque over what lies under them, in the
// card font, placed by search::PlacesFor. They show what the controller decided and report a
// touch on the grid; they decide nothing.
#pragma once

#include "jukebox/core/Layout.h"

#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

namespace kj::search {

class SearchLineView : public QWidget {
    Q_OBJECT
public:
    explicit SearchLineView(QWidget* parent);
    void place(const Rect& where, const QString& fontName, double points);
    // The text shown; empty hides the line.
    void showLine(const QString& text);
    QString line() const { return text_; }
    // The part of the line drawn: a line too long for its box shows its end, where the guest
    // types, after "…".
    QString shown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textBox() const;
    QString text_;
};

class LetterGridView : public QWidget {
    Q_OBJECT
public:
    explicit LetterGridView(QWidget* parent);
    void place(const Rect& where, const QString& fontName);
    // The cursor on place `cursor`, the keys of `dimmed` dimmed; -1 hides the grid.
    void showCursor(int cursor, std::string_view dimmed = {});
    int cursor() const { return cursor_; }
    // The rectangle of place `place`, in the grid's own coordinates.
    QRectF cell(int place) const;

signals:
    void touched(int place);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int cursor_ = -1;
    std::string dimmed_;
};

} // namespace kj::search
