/*
 * Two passive Qt widgets that draw what they are handed. SearchLineView draws a text in a framed
 * rounded box and cuts the start of a line that is too long. LetterGridView draws every LetterGrid
 * key in its cell, marks the cursor and the dimmed keys, and turns a mouse press into the touched
 * signal. place sets geometry and font; showLine and showCursor set what is drawn, show or hide
 * the widget, and raise it above its siblings when shown.
 */
#include "jukebox/search/widgets/FinderWidgets.h"

#include "jukebox/core/elements/Element.h"
#include "jukebox/search/LetterGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace kj::search {
namespace {

// The frame colour also marks the grid's cursor key.
const QColor kPaper(250, 250, 245), kInk(20, 20, 20), kFrame(200, 0, 0);
// A letter that would find nothing: still readable, plainly not for choosing.
const QColor kDimPaper(90, 90, 90), kDimInk(150, 150, 150);
constexpr double kFrameWidth = 4;

} // namespace

SearchLineView::SearchLineView(QWidget* parent) : QWidget(parent) {
    setObjectName("SearchLine");
    // With no focus of their own, key presses stay with the widget that has focus; these views
    // only draw.
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void SearchLineView::place(const Rect& where, const QString& fontName, double points) {
    setGeometry(SnapToPixels(where));
    QFont f(fontName);
    // A size of zero or below falls back to 12 points.
    f.setPointSizeF(points > 0 ? points : 12);
    f.setBold(true);
    setFont(f);
}

void SearchLineView::showLine(const QString& text) {
    text_ = text;
    setVisible(!text.isEmpty());
    if (!text.isEmpty())
        raise();
    update();
}

QRectF SearchLineView::textBox() const {
    // Leaves room on each side for half the frame stroke plus a third of the height, and the text
    // keeps the full height. At a height of 60, the text starts 2 + 20 = 22 pixels in.
    return QRectF(rect()).adjusted(kFrameWidth / 2 + height() / 3.0, 0,
                                   -kFrameWidth / 2 - height() / 3.0, 0);
}

// The end of a long line is what was typed last: it is the end that stays in view.
QString SearchLineView::shown() const {
    return QFontMetricsF(font()).elidedText(text_, Qt::ElideLeft, textBox().width());
}

void SearchLineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so the box is pulled in by half the frame width to keep
    // the whole stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(kFrameWidth / 2, kFrameWidth / 2, -kFrameWidth / 2,
                                               -kFrameWidth / 2);
    p.setPen(QPen(kFrame, kFrameWidth));
    p.setBrush(kPaper);
    p.drawRoundedRect(box, height() / 4.0, height() / 4.0);
    p.setPen(kInk);
    p.drawText(textBox(), Qt::AlignVCenter | Qt::AlignLeft, shown());
}

LetterGridView::LetterGridView(QWidget* parent) : QWidget(parent) {
    setObjectName("LetterGrid");
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void LetterGridView::place(const Rect& where, const QString& fontName) {
    setGeometry(SnapToPixels(where));
    QFont f(fontName);
    f.setBold(true);
    // Letters take 45% of a row's height, with a floor of 8 pixels. A 300-pixel grid has rows of
    // 100 and 45-pixel letters; a 30-pixel grid would give 4 and gets 8.
    f.setPixelSize(std::max(8, int(where.height / LetterGrid::kRows * 0.45)));
    setFont(f);
}

void LetterGridView::showCursor(int cursor, std::string_view dimmed) {
    cursor_ = cursor;
    // The keys are copied into the member string, so the caller's view need not outlive this call.
    dimmed_ = dimmed;
    setVisible(cursor >= 0);
    if (cursor >= 0)
        raise();
    update();
}

QRectF LetterGridView::cell(int place) const {
    // Cells divide the widget exactly in doubles. At a width of 650 each cell is 50 wide, and
    // place 14 (row 1, column 1) starts at x 50.
    const double w = double(width()) / LetterGrid::kColumns,
                 h = double(height()) / LetterGrid::kRows;
    return {place % LetterGrid::kColumns * w, place / LetterGrid::kColumns * h, w, h};
}

void LetterGridView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dark fill shows through the 2-pixel inset of each cell as the lines between keys.
    p.fillRect(rect(), kInk);
    for (int place = 0; place < LetterGrid::kKeys; ++place) {
        const QRectF c = cell(place).adjusted(2, 2, -2, -2);
        const bool on = place == cursor_;
        const bool dim = dimmed_.find(LetterGrid::KeyAt(place)) != std::string::npos;
        p.setPen(on ? QPen(kFrame, kFrameWidth) : QPen(Qt::NoPen));
        // The cursor's fill wins over dimming, but a dimmed key under the cursor keeps its pale
        // ink.
        p.setBrush(on ? QColor(255, 230, 120) : dim ? kDimPaper : kPaper);
        p.drawRoundedRect(c, c.height() / 6, c.height() / 6);
        p.setPen(dim ? kDimInk : kInk);
        const std::string_view caption = LetterGrid::Caption(place);
        // The caption view is not null-terminated, so its size is passed.
        p.drawText(c, Qt::AlignCenter,
                   QString::fromLatin1(caption.data(), qsizetype(caption.size())));
    }
}

void LetterGridView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    for (int place = 0; place < LetterGrid::kKeys; ++place)
        if (cell(place).contains(at)) {
            // The first cell holding the point wins, and a press outside every cell emits nothing.
            // The view never moves its own cursor; that waits for the next showCursor.
            emit touched(place);
            return;
        }
}

} // namespace kj::search
