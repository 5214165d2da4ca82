/*
 * Turns caption, font and layout settings into the label's state. Each font setter rebuilds the
 * font from the current one, re-elides the shown text when eliding is on, and then refits through
 * fitToText. fitToText may grow the label to its size hint or shrink the point size until the text
 * fits. The text shown can therefore differ from the stored caption. Mouse presses and releases
 * become a clicked signal.
 */
#include "jukebox/core/elements/Label.h"

#include "jukebox/core/elements/Colors.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <algorithm>

namespace kj {

Label::Label(QWidget* parent, const QString& name) : Placed<QLabel>(parent) {
    setObjectName(name);
    setTextFormat(Qt::PlainText); // tag texts are shown as they are, never as markup
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setForeColor(ToColorValue(palette().color(QPalette::WindowText)));
}

void Label::setCaption(const QString& caption) {
    caption_ = caption;
    showCaption();
    fitToText();
}

void Label::setElide(bool elide) {
    elide_ = elide;
    // Word wrap stays off while eliding, auto-size or fitting is on, since each of these keeps the
    // text on one line.
    setWordWrap(!elide && !autoSize_ && !(fitPoints_ > 0));
    showCaption();
}

void Label::showCaption() {
    // Elides against the label's current width, so this must run again after every resize or font
    // change.
    setText(elide_ ? QFontMetricsF(font()).elidedText(caption_, Qt::ElideRight, width())
                   : caption_);
}

void Label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (elide_)
        showCaption();
}

void Label::setFontName(const QString& name) {
    QFont f = font();
    f.setFamilies({name});
    setFont(f);
    if (elide_)
        showCaption();
    fitToText();
}

void Label::setFontSize(double points) {
    if (!(points > 0))
        return; // a screen too small for text keeps the last size
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    if (elide_)
        showCaption();
    fitToText();
}

void Label::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    if (elide_)
        showCaption();
    fitToText();
}

void Label::setForeColor(ColorValue colour) {
    foreColor_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(colour));
    setPalette(p);
}

void Label::setCentred(bool centred) {
    setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

void Label::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    setWordWrap(!autoSize);
    fitToText();
}

void Label::setFitPoints(double points) {
    fitPoints_ = points;
    setWordWrap(!(points > 0) && !autoSize_);
    fitToText();
}

void Label::fitToText() {
    // Auto-size is applied before fitting, so the fit measures against the size just taken on.
    if (autoSize_)
        adoptSize(sizeHint());
    if (!(fitPoints_ > 0))
        return;
    // Text widths grow with the size nearly in proportion: scale once, then step down for what
    // hinting adds.
    QFont f = font();
    const auto fits = [&](double points) {
        f.setPointSizeF(points);
        const QFontMetricsF m(f);
        return m.horizontalAdvance(text()) <= width() && m.height() <= height();
    };
    // Example: with fitPoints 20, text 200 wide at 20 pt and a label 100 wide whose height fits,
    // points becomes 20 × 100/200 = 10. It then drops in 5% steps (9.5, 9.025, and so on) until
    // the text fits or the size reaches 1.
    double points = fitPoints_;
    if (!fits(points)) {
        const QFontMetricsF m(f);
        points *= std::min(width() / std::max(m.horizontalAdvance(text()), 1.0),
                           height() / std::max(m.height(), 1.0));
        while (points > 1 && !fits(points))
            points *= 0.95;
    }
    // The size never goes below 1 point, and setFont is skipped when the font did not change.
    f.setPointSizeF(std::max(points, 1.0));
    if (f != font())
        setFont(f);
}

void Label::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press on this label and a left release inside its rectangle. Any
    // release clears the press.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       QLabel::rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

} // namespace kj
