// A text element: transparent over whatever is drawn behind it, plain text only, with the font
// name, point size, weight and colour set one by one as the settings give them.
#pragma once

#include "jukebox/core/SettingValues.h"
#include "jukebox/core/elements/Element.h"

#include <QLabel>

namespace kj {

class Label : public Placed<QLabel> {
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& name);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // A caption wider than the label shows on one line ending in "…" (word wrap off); off, it
    // wraps and is cut at the label's edges.
    void setElide(bool elide);

    QString fontName() const { return font().family(); }
    void setFontName(const QString& name);
    double fontSize() const { return font().pointSizeF(); }
    void setFontSize(double points);
    bool bold() const { return font().bold(); }
    void setBold(bool bold);

    ColorValue foreColor() const { return foreColor_; }
    void setForeColor(ColorValue colour);

    void setCentred(bool centred);
    // Sizes the label to its text from now on (word wrap off).
    void setAutoSize(bool autoSize);
    // From now on the font takes the largest size up to `points` at which the caption fits the
    // label on one line, whatever its length (word wrap off); 0 turns this off.
    void setFitPoints(double points);
    // Draws the label at once, before the next pass of the event loop.
    void refresh() { repaint(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToText();
    void showCaption();

    QString caption_;
    bool elide_ = false;
    ColorValue foreColor_ = 0;
    bool autoSize_ = false;
    double fitPoints_ = 0;
    bool pressed_ = false;
};

} // namespace kj
