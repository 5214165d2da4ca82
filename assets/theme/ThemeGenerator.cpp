// Draws the jukebox's default theme into a folder: the window background, the now-playing and
// card tags, the volume slider, the colour band of the visualizer and the bubble.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {

const QColor kSkyTop(0xEC, 0xF3, 0xFC), kSkyBottom(0xC4, 0xD4, 0xEE);
const QColor kAccent(0x2F, 0x5F, 0x9E), kAccentLight(0x7F, 0xB2, 0xE5);

// The average colour of a part of a picture, given in fractions of its size.
QColor Average(const QImage& image, QRectF part) {
    const QRect r(int(part.left() * image.width()), int(part.top() * image.height()),
                  int(part.width() * image.width()), int(part.height() * image.height()));
    double red = 0, green = 0, blue = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            red += c.red(), green += c.green(), blue += c.blue();
        }
    const double n = std::ceil(r.height() / 2.0) * std::ceil(r.width() / 2.0);
    return QColor(int(red / n), int(green / n), int(blue / n));
}

QImage Canvas(int width, int height, QColor fill = Qt::white) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QImage Background() {
    QImage image = Canvas(1920, 1080);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 400, 1080);
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    p.fillRect(image.rect(), sky);

    // Two slow waves of light across the screen.
    for (int wave = 0; wave < 2; ++wave) {
        QPainterPath path;
        const double base = 300 + wave * 420;
        path.moveTo(0, base);
        path.cubicTo(600, base - 220, 1200, base + 260, 1920, base - 60);
        path.lineTo(1920, base + 90);
        path.cubicTo(1250, base + 380, 650, base - 90, 0, base + 140);
        path.closeSubpath();
        p.fillPath(path, QColor(255, 255, 255, wave == 0 ? 70 : 45));
    }

    // Soft out-of-focus lights.
    QRandomGenerator random(1977);
    const QColor tints[] = {QColor(255, 255, 255), QColor(214, 200, 255), QColor(190, 236, 240),
                            QColor(255, 226, 236)};
    for (int i = 0; i < 46; ++i) {
        const QPointF centre(random.bounded(1920), random.bounded(1080));
        const double radius = 24 + random.bounded(140);
        QColor tint = tints[random.bounded(4)];
        QRadialGradient glow(centre, radius);
        tint.setAlpha(70 + random.bounded(60));
        glow.setColorAt(0, tint);
        glow.setColorAt(0.7, QColor(tint.red(), tint.green(), tint.blue(), tint.alpha() / 3));
        glow.setColorAt(1, QColor(tint.red(), tint.green(), tint.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }
    return image;
}

// A light panel with rounded corners on the colour of the gaps between panels.
QImage Panel(int width, int height, double margin, double radius, QColor edge, QColor gap) {
    QImage image = Canvas(width, height, gap);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(image.rect()).adjusted(margin, margin, -margin, -margin);

    // Shadow.
    for (int i = 6; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 60, 110, 10));
        p.drawRoundedRect(
            card.translated(0, i * 0.6).adjusted(-i * 0.5, -i * 0.2, i * 0.5, i * 0.6), radius + i,
            radius + i);
    }
    QLinearGradient face(card.topLeft(), card.bottomLeft());
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(0.55, QColor(0xF5, 0xF8, 0xFD));
    face.setColorAt(1, QColor(0xE6, 0xEE, 0xFA));
    p.setBrush(face);
    p.setPen(QPen(edge, std::max(2.0, height / 60.0)));
    p.drawRoundedRect(card, radius, radius);

    // A thin gloss along the top.
    QLinearGradient gloss(card.topLeft(), QPointF(card.left(), card.top() + card.height() * 0.45));
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(card.adjusted(3, 3, -3, -card.height() * 0.55), radius - 2, radius - 2);
    return image;
}

// The tags stand on the background: the gaps around them take the colour of the background
// where they are drawn (the top sixth for the now-playing block, the lower two thirds for cards).
QImage NowPlayingTag(const QImage& background) {
    QImage image = Panel(1400, 250, 10, 34, kAccent, Average(background, {0.15, 0, 0.7, 1.0 / 6}));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Accent rules at both ends, where the covers sit.
    QLinearGradient rule(0, 0, 1400, 0);
    rule.setColorAt(0, kAccentLight);
    rule.setColorAt(0.5, kAccent);
    rule.setColorAt(1, kAccentLight);
    p.fillRect(QRectF(60, 222, 1280, 5), rule);
    return image;
}

QImage CardTag(const QImage& background) {
    QImage image =
        Panel(700, 200, 9, 22, kAccentLight, Average(background, {0.15, 1.0 / 3, 0.7, 2.0 / 3}));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(20, 50, 6, 100), 3, 3); // a marker near the left edge
    return image;
}

QImage Slider() {
    QImage image = Canvas(64, 512);
    QPainter p(&image);
    QLinearGradient tube(0, 0, 64, 0);
    tube.setColorAt(0, kAccent.darker(130));
    tube.setColorAt(0.35, kAccentLight.lighter(115));
    tube.setColorAt(0.5, QColor(0xE8, 0xF4, 0xFF));
    tube.setColorAt(0.7, kAccentLight);
    tube.setColorAt(1, kAccent.darker(140));
    p.fillRect(image.rect(), tube);
    for (int y = 16; y < 512; y += 16)
        p.fillRect(QRect(0, y, 64, 2), QColor(255, 255, 255, 70));
    return image;
}

// Hues all the way round, three times, bright in the middle rows that the colours are read from.
QImage ColourBand() {
    const int width = 2048, height = 64;
    QImage image = Canvas(width, height);
    for (int x = 0; x < width; ++x) {
        const double hue = std::fmod(x * 3.0 / width, 1.0);
        for (int y = 0; y < height; ++y) {
            const double shade = 1.0 - 0.35 * std::abs(y - height * 0.3) / height;
            image.setPixelColor(x, y, QColor::fromHsvF(float(hue), 0.82f, float(0.98 * shade)));
        }
    }
    return image;
}

// A soap bubble: a light grey ring with a highlight, on pure white (the colour left out when a
// bubble is drawn), so every pixel of the bubble itself must stay off pure white.
QImage Bubble() {
    QImage image = Canvas(96, 95);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(48, 47.5);
    p.setPen(QPen(QColor(0xB8, 0xBE, 0xC8), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 42, 42);
    p.setPen(QPen(QColor(0xD8, 0xDC, 0xE4), 2));
    p.drawEllipse(centre, 37, 37);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE4, 0xE8, 0xF0));
    p.translate(31, 27);
    p.rotate(-35);
    p.drawEllipse(QPointF(0, 0), 13, 7);
    p.end();
    // Antialiased edges fade towards white; keep them a shade off it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c != qRgb(255, 255, 255) && qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250)
                image.setPixel(x, y, qRgb(250, 250, 252));
        }
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kj-theme FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
    const QImage background = Background();
    const struct {
        const char* name;
        QImage picture;
    } pictures[] = {{"background.jpg", background},   {"nptag.jpg", NowPlayingTag(background)},
                    {"tag.jpg", CardTag(background)}, {"slider.jpg", Slider()},
                    {"colorbands.jpg", ColourBand()}, {"bubble.bmp", Bubble()}};
    for (const auto& [name, picture] : pictures) {
        if (!picture.save(folder + name, nullptr, 92)) {
            std::fprintf(stderr, "kj-theme: cannot write %s%s\n", qPrintable(folder), name);
            return 1;
        }
    }
    return 0;
}
