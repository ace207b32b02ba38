#include "themes/theme_art.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace themes {

namespace {

// A light, quiet palette: dark grey glyphs, a soft grey under the mouse, one blue accent
// for what is switched on.
const QColor kInk(0x3C, 0x40, 0x43);
const QColor kInkHover(0x20, 0x21, 0x24);
const QColor kMuted(0x80, 0x86, 0x8B);
const QColor kHover(0xF1, 0xF3, 0xF4);
const QColor kPressed(0xE2, 0xE5, 0xE9);
const QColor kAccent(0x1A, 0x73, 0xE8);
const QColor kAccentHover(0x19, 0x67, 0xD2);
const QColor kAccentPressed(0x18, 0x5A, 0xBC);
const QColor kAccentTint(0xE8, 0xF0, 0xFE);
const QColor kAccentTintHover(0xD2, 0xE3, 0xFC);
const QColor kAccentTintPressed(0xAE, 0xCB, 0xFA);
const QColor kTrack(0xDA, 0xDC, 0xE0);

constexpr int kMarker = 0xFFFF00FF;  // the kit's marker colour (opaque magenta)

// Button frames, in strip pixels.
constexpr int kButtonW = 31, kButtonH = 35;
constexpr int kToggleSide = 15;
constexpr int kSliderH = 35;

enum State { kNormal = 0, kOver = 1, kDown = 2 };

// Draws one frame in strip pixels; the painter is already scaled to image pixels.
using FramePainter = std::function<void(QPainter&, const QRectF& frame, State state)>;

QImage Canvas(int width, int height) {
    QImage image(width * kArtScale, height * kArtScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kArtScale, kArtScale);
}

// Three frames side by side: normal, mouse over, pressed.
QImage ThreeFrames(int width, int height, const FramePainter& paint) {
    QImage image = Canvas(width * 3, height);
    QPainter p(&image);
    Prepare(p);
    for (int state : {kNormal, kOver, kDown}) {
        p.save();
        p.translate(state * width, 0);
        paint(p, QRectF(0, 0, width, height), static_cast<State>(state));
        p.restore();
    }
    return image;
}

void RoundedBackground(QPainter& p, const QRectF& r, qreal radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, radius, radius);
}

// The grey square under the mouse and while pressed.
void HoverBackground(QPainter& p, const QRectF& frame, State state) {
    if (state == kNormal) return;
    RoundedBackground(p, frame.adjusted(1.5, 3.5, -1.5, -3.5), 7,
                      state == kOver ? kHover : kPressed);
}

QColor InkFor(State state) {
    return state == kNormal ? kInk : kInkHover;
}

void Fill(QPainter& p, const QPainterPath& path, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

QPainterPath Triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// Previous (|<) or next (>|), centred on the frame.
QImage SkipButton(bool forward) {
    return ThreeFrames(kButtonW, kButtonH, [forward](QPainter& p, const QRectF& f, State s) {
        HoverBackground(p, f, s);
        p.translate(f.center());
        if (!forward) p.scale(-1, 1);
        QPainterPath glyph = Triangle({-5, -5.5}, {-5, 5.5}, {3.5, 0});
        glyph.addRoundedRect(QRectF(3.5, -5.5, 2.2, 11), 0.8, 0.8);
        Fill(p, glyph, InkFor(s));
    });
}

QImage StopButton() {
    return ThreeFrames(kButtonW, kButtonH, [](QPainter& p, const QRectF& f, State s) {
        HoverBackground(p, f, s);
        QPainterPath glyph;
        glyph.addRoundedRect(QRectF(f.center() - QPointF(5, 5), QSizeF(10, 10)), 1.8, 1.8);
        Fill(p, glyph, InkFor(s));
    });
}

// Two bars; while paused they turn blue on a blue tint.
QImage PauseButton(bool on) {
    return ThreeFrames(kButtonW, kButtonH, [on](QPainter& p, const QRectF& f, State s) {
        if (on) {
            const QColor tint[] = {kAccentTint, kAccentTintHover, kAccentTintPressed};
            RoundedBackground(p, f.adjusted(1.5, 3.5, -1.5, -3.5), 7, tint[s]);
        } else {
            HoverBackground(p, f, s);
        }
        QPainterPath glyph;
        QPointF c = f.center();
        glyph.addRoundedRect(QRectF(c.x() - 4.5, c.y() - 6, 3.2, 12), 1, 1);
        glyph.addRoundedRect(QRectF(c.x() + 1.3, c.y() - 6, 3.2, 12), 1, 1);
        Fill(p, glyph, on ? kAccent : InkFor(s));
    });
}

// A round button with a white triangle: grey while nothing is loaded, blue while a track is.
QImage PlayButton(bool on) {
    return ThreeFrames(kButtonW, kButtonH, [on](QPainter& p, const QRectF& f, State s) {
        const QColor off[] = {kInk, QColor(0x5F, 0x63, 0x68), kInkHover};
        const QColor accent[] = {kAccent, kAccentHover, kAccentPressed};
        QPointF c = f.center();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 28));  // a soft shadow below the disc
        p.drawEllipse(c + QPointF(0, 0.7), 13.2, 13.2);
        p.setBrush(on ? accent[s] : off[s]);
        p.drawEllipse(c, 13, 13);
        Fill(p, Triangle(c + QPointF(-3.2, -6), c + QPointF(-3.2, 6), c + QPointF(6.2, 0)),
             Qt::white);
    });
}

// The small square toggles: a grey glyph when off, a blue glyph on a blue tint when on.
QImage Toggle(bool on, const std::function<void(QPainter&)>& glyph) {
    return ThreeFrames(
        kToggleSide, kToggleSide, [on, glyph](QPainter& p, const QRectF& f, State s) {
            QRectF back = f.adjusted(0.5, 0.5, -0.5, -0.5);
            if (on) {
                const QColor tint[] = {kAccentTint, kAccentTintHover, kAccentTintPressed};
                RoundedBackground(p, back, 3.5, tint[s]);
            } else if (s != kNormal) {
                RoundedBackground(p, back, 3.5, s == kOver ? kHover : kPressed);
            }
            QPen pen(on ? kAccent : (s == kNormal ? kMuted : kInk), 1.4, Qt::SolidLine,
                     Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            glyph(p);
        });
}

void ArrowHead(QPainter& p, QPointF tip, qreal direction) {
    QPainterPath head;
    head.moveTo(tip + QPointF(-2 * direction, -2));
    head.lineTo(tip);
    head.lineTo(tip + QPointF(-2 * direction, 2));
    p.drawPath(head);
}

void RepeatGlyph(QPainter& p) {
    QPainterPath loop;
    loop.moveTo(3.5, 8);
    loop.lineTo(3.5, 6.5);
    loop.quadTo(3.5, 4.5, 5.5, 4.5);
    loop.lineTo(11.5, 4.5);
    loop.moveTo(11.5, 7);
    loop.lineTo(11.5, 8.5);
    loop.quadTo(11.5, 10.5, 9.5, 10.5);
    loop.lineTo(3.5, 10.5);
    p.drawPath(loop);
    ArrowHead(p, {11.5, 4.5}, 1);
    ArrowHead(p, {3.5, 10.5}, -1);
}

void ShuffleGlyph(QPainter& p) {
    QPainterPath lines;
    lines.moveTo(2.5, 4.5);
    lines.lineTo(4.5, 4.5);
    lines.cubicTo(7.5, 4.5, 7.5, 10.5, 10.5, 10.5);
    lines.lineTo(12, 10.5);
    lines.moveTo(2.5, 10.5);
    lines.lineTo(4.5, 10.5);
    lines.cubicTo(7.5, 10.5, 7.5, 4.5, 10.5, 4.5);
    lines.lineTo(12, 4.5);
    p.drawPath(lines);
    ArrowHead(p, {12, 4.5}, 1);
    ArrowHead(p, {12, 10.5}, 1);
}

// The slider's track: a thin rounded bar across the middle. Its top row and left column
// are markers: the ends keep their shape, the middle stretches along the slider.
QImage SliderBackground() {
    constexpr int kWidth = 20;
    constexpr int kEnd = 6;  // strip pixels kept at each end
    QImage art = Canvas(kWidth, kSliderH);
    {
        QPainter p(&art);
        Prepare(p);
        RoundedBackground(p, QRectF(1, kSliderH / 2.0 - 2, kWidth - 2, 4), 2, kTrack);
    }
    QImage image(art.width() + 1, art.height() + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.drawImage(1, 1, art);
    }
    image.setPixel(0, 0, kMarker);
    for (int x = kEnd * kArtScale; x < (kWidth - kEnd) * kArtScale; ++x)
        image.setPixel(1 + x, 0, kMarker);
    return image;
}

// The thumb: a blue dot in a white ring with a faint shadow.
QImage SliderThumb() {
    constexpr int kWidth = 16;
    QImage image = Canvas(kWidth, kSliderH);
    QPainter p(&image);
    Prepare(p);
    QPointF c(kWidth / 2.0, kSliderH / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(c + QPointF(0, 0.6), 7.4, 7.4);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 7, 7);
    p.setBrush(kAccent);
    p.drawEllipse(c, 5, 5);
    return image;
}

}  // namespace

std::vector<ThemeImage> DrawThemeImages() {
    return {
        {"gen_thumb_horz.png", SliderThumb()},
        {"gen_thumb_horz_bg.png", SliderBackground()},
        {"repeat.png", Toggle(false, RepeatGlyph)},
        {"repeat_on.png", Toggle(true, RepeatGlyph)},
        {"shuffle.png", Toggle(false, ShuffleGlyph)},
        {"shuffle_on.png", Toggle(true, ShuffleGlyph)},
        {"pause.png", PauseButton(false)},
        {"pause_on.png", PauseButton(true)},
        {"previous.png", SkipButton(false)},
        {"next.png", SkipButton(true)},
        {"play.png", PlayButton(false)},
        {"play_on.png", PlayButton(true)},
        {"stop.png", StopButton()},
    };
}

}  // namespace themes
