/*
 * Shows the scrolling credits. The constructor takes the credit lines from CreditsText and gives
 * CreditsScroll one gap flag per line. OnInit sizes the window, resets the scroll, makes the back
 * buffer and starts the timer. Each tick calls DrawFrame, which renders the lines that
 * CreditsScroll::Layout places into the buffer and then advances the animation. update() then has
 * OnPaint copy the buffer onto the image control's place. OnDestroy stops the timer and drops the
 * buffer.
 */
#include "windows/about_window.h"

#include <QGuiApplication>
#include <QPainter>

#include "resources/resource_ids.h"

namespace windows {

namespace {

constexpr int kImageWidth = 630;
constexpr int kImageHeight = 210;
constexpr QRgb kBlack = 0xFF000000;
constexpr int kSilver = 0xC0;
// Arial with a character cell 16 pixels high.
constexpr int kFontPixelSize = 14;

// One flag per credits line, in line order, true where the line is empty; e.g. {"A", "", "B"}
// gives {false, true, false}.
std::vector<bool> GapsOf(const std::array<std::string, kCreditsLineCount>& lines) {
    std::vector<bool> gaps;
    for (const std::string& line : lines) gaps.push_back(line.empty());
    return gaps;
}

}  // namespace

// lines_ is declared before scroll_, so it is already filled when GapsOf reads it here.
AboutWindow::AboutWindow(QPointer<QWidget>& slot, SettingsFile* settings, const BuildInfo& build)
    : SecondaryWindow(slot, settings, "about"),
      lines_(CreditsText(build)),
      scroll_(GapsOf(lines_)) {}

void AboutWindow::Open(QPointer<QWidget>& slot, QWidget* owner, SettingsFile* settings,
                       const BuildInfo& build) {
    OpenOrFocus(slot, [&]() -> kit::Dialog* {
        auto* window = new AboutWindow(slot, settings, build);
        // A window whose Create fails is handed to OpenOrFocus as null.
        return window->Create(res::kAboutDialog, owner) ? window : nullptr;
    });
}

bool AboutWindow::OnInit() {
    Register();
    // The window paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The buffer is made after the window is placed, so its pixel ratio is that of the screen the
    // window ends up on.
    PlaceAtSavedPosition(QSize(kImageWidth, kImageHeight));
    if (QWidget* image = Control(res::kAboutImage)) image->setGeometry(rect());
    scroll_.Reset();
    MakeBackBuffer();
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPixelSize(kFontPixelSize);
    font_.setWeight(QFont::Normal);
    SetTimer(kAboutTimer, kAboutFrameMs);
    return true;
}

void AboutWindow::OnDestroy() {
    KillTimer(kAboutTimer);
    Release();
    backBuffer_ = QImage();
    scroll_.Reset();
}

void AboutWindow::OnTimer(int id) {
    if (id != kAboutTimer) return;
    DrawFrame();
    update();
}

void AboutWindow::MakeBackBuffer() {
    // The image has the screen's pixels, not the window's: at 200 % the credits are drawn
    // with twice the detail rather than drawn small and enlarged into a blur.
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 this gives 1260 x 420 pixels; setting the ratio keeps the painter's
    // coordinates at 630 x 210.
    backBuffer_ = QImage(QSize(kImageWidth, kImageHeight) * ratio, QImage::Format_ARGB32);
    backBuffer_.setDevicePixelRatio(ratio);
    backBuffer_.fill(kBlack);
}

void AboutWindow::DrawFrame() {
    // Before OnInit or after OnDestroy there is no buffer: nothing is drawn and the animation does
    // not advance.
    if (backBuffer_.isNull()) return;
    // The window moved to a screen of another density.
    if (backBuffer_.devicePixelRatio() != devicePixelRatioF()) MakeBackBuffer();
    const QWidget* image = Control(res::kAboutImage);
    const int width = image ? image->width() : kImageWidth;
    backBuffer_.fill(kBlack);
    QPainter painter(&backBuffer_);
    painter.setFont(font_);
    // The scroll's alpha fades all the lines together.
    painter.setPen(QColor(kSilver, kSilver, kSilver, scroll_.alpha()));
    const QFontMetrics metrics(font_);
    // The state of the key now, as the frame is drawn.
    const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    for (const CreditsScroll::PlacedLine& placed : scroll_.Layout()) {
        std::string_view line = lines_[placed.index];
        if (ctrl) line = AlternativeCreditsLine(line);
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        // Centring: with a width of 630 and a text 200 pixels wide, x = 315 - 100 = 215.
        const int x = width / 2 - metrics.horizontalAdvance(text) / 2;
        painter.drawText(
            QRect(x, placed.top, metrics.horizontalAdvance(text) + 1, CreditsScroll::kLineHeight),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter.end();
    // The animation moves on only after drawing, so each frame shows the state that Layout
    // returned.
    scroll_.Animate();
}

void AboutWindow::OnPaint(QPainter& painter) {
    const QWidget* image = Control(res::kAboutImage);
    const QRect target = image ? image->geometry() : rect();
    // The whole window is painted black first, because it is marked opaque; the buffer goes at the
    // image control's corner, or at the origin when there is no control.
    painter.fillRect(rect(), Qt::black);
    if (!backBuffer_.isNull()) painter.drawImage(target.topLeft(), backBuffer_);
}

}  // namespace windows
