// An outline drawn on the window: a rectangle, a rounded rectangle or a line. A line fills its
// rectangle, which is as high as the line is wide. Shapes never take clicks, so a frame drawn
// over a card leaves the card's labels clickable.
#pragma once

#include "jukebox/core/SettingValues.h"
#include "jukebox/core/elements/Element.h"

#include <optional>

namespace kj {

class Shape : public Placed<QWidget> {
public:
    enum class Kind { Rectangle, RoundedRectangle, Line };

    Shape(QWidget* parent, const QString& name, Kind kind);

    Kind kind() const { return kind_; }
    ColorValue borderColor() const { return borderColor_; }
    void setBorderColor(ColorValue colour);
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    // Filled shapes paint their inside; unfilled ones are transparent inside.
    void setFillColor(std::optional<ColorValue> colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    ColorValue borderColor_ = 0;
    int borderWidth_ = 1;
    std::optional<ColorValue> fill_;
};

} // namespace kj
