/*
 * Builds windows from dialog templates registered by id and turns Qt events into the On* handlers
 * that subclasses override. Create looks up the template, converts its dialog units to pixels
 * through the dialog font, builds its controls and then calls OnInit. From then until Destroy,
 * events reach a handler only while initialised_ is set and destroyed_ is not. Destroy is the one
 * way out: a close request becomes OnClose instead. Timers are kept under caller ids, mapped both
 * ways to Qt's timer ids.
 */
#include "kit/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimerEvent>
#include <QTreeWidget>

#include "kit/modal.h"

namespace kit {

namespace {

// A function-local table, built on first use. Registering an id again replaces its template, and
// the std::map keeps ids ascending, which is the order DialogTemplateIds returns them in.
std::map<int, DialogTemplate>& Templates() {
    static std::map<int, DialogTemplate> table;
    return table;
}

int MulDivRounded(int value, int numerator, int denominator) {
    long long n = static_cast<long long>(value) * numerator;
    return static_cast<int>(n >= 0 ? (n + denominator / 2) / denominator
                                   : -((-n + denominator / 2) / denominator));
}

Qt::WindowFlags TopLevelFlags(uint32_t style) {
    // CustomizeWindowHint turns off the default title hints, so only the decorations the style
    // bits ask for appear.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (style & kStyleCaption) flags |= Qt::WindowTitleHint;
    if (style & kStyleSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kStyleMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style & kStyleMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

void RegisterDialogTemplates(const std::vector<DialogTemplate>& templates) {
    for (const DialogTemplate& t : templates) Templates()[t.id] = t;
}

std::vector<int> DialogTemplateIds() {
    std::vector<int> ids;
    for (const auto& [id, t] : Templates()) ids.push_back(id);
    return ids;
}

QFont DialogFont() {
    // "MS Shell Dlg" is an alias no Linux font carries. Left to fontconfig it becomes the
    // desktop's sans-serif, and some (Noto Sans) are wide enough to cut the templates'
    // captions; DejaVu Sans, which every template is checked against, comes before that.
    QFont font;
    font.setFamilies({QStringLiteral("MS Shell Dlg"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    return font;
}

const DialogTemplate* FindDialogTemplate(int id) {
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

QRect DialogUnitsToPixels(const QRect& units) {
    QFontMetrics metrics(DialogFont());
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52-letter advance over 26 is twice the average letter width; adding 1 and halving rounds
    // it. An advance of 312 gives 12, then 6 px.
    int baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    int baseY = metrics.height();
    // Horizontal units are quarters of baseX and vertical ones eighths of the line height. With
    // baseX 6 and height 13, a 200 x 100 unit box is 300 x 163 px, since 162.5 rounds up.
    return QRect(MulDivRounded(units.x(), baseX, 4), MulDivRounded(units.y(), baseY, 8),
                 MulDivRounded(units.width(), baseX, 4), MulDivRounded(units.height(), baseY, 8));
}

bool AnyMouseCapture() {
    // True while some widget has grabbed the mouse or any mouse button is held down.
    return QWidget::mouseGrabber() != nullptr || QGuiApplication::mouseButtons() != Qt::NoButton;
}

bool AnyActiveWindow() {
    // Some platforms keep reporting a window as active after it was hidden.
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible();
}

void PostQuitMessage(int exitCode) {
    // Queued on the application object, so the exit happens from the event loop after the current
    // handler returns.
    QMetaObject::invokeMethod(
        qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

Dialog::Dialog() = default;
Dialog::~Dialog() = default;

bool Dialog::Create(int templateId, QWidget* parent) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    // With no template the object is marked destroyed and schedules its own deletion. OnInit never
    // ran, so OnDestroy is not called either.
    if (!t) {
        destroyed_ = true;
        deleteLater();
        return false;
    }
    templateId_ = templateId;
    className_ = t->className;
    setObjectName(QString::fromStdString(t->className));
    setFont(DialogFont());
    QRect size = DialogUnitsToPixels(QRect(0, 0, t->width, t->height));
    // A child template with a parent becomes a plain child widget at the parent's origin. Any
    // other becomes a top-level window, fixed in size unless it has a sizing frame, and centred on
    // the primary screen's free area when the style asks.
    if (parent && (t->style & kStyleChild)) {
        setParent(parent);
        setGeometry(0, 0, size.width(), size.height());
    } else {
        setParent(parent, TopLevelFlags(t->style));
        resize(size.size());
        if (!(t->style & kStyleSizingFrame)) setFixedSize(size.size());
        if (t->style & kStyleCentered) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect area = screen->availableGeometry();
                move(area.center() - QPoint(size.width() / 2, size.height() / 2));
            }
        }
        // Only top-level windows hear of the application gaining or losing activation.
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    SendActivateApp(state == Qt::ApplicationActive);
                });
    }
    setWindowTitle(QString::fromStdString(t->caption));
    BuildControls(*t);

    // Set before OnInit, so commands and timer ticks reach the handlers from here on, including
    // any that OnInit itself starts.
    initialised_ = true;
    // A failed OnInit goes through Destroy, so OnDestroy still runs for the partly set-up window.
    if (!OnInit()) {
        Destroy();
        return false;
    }
    if ((t->style & kStyleVisible) && !destroyed_) show();
    // False as well when OnInit succeeded but destroyed the window itself.
    return !destroyed_;
}

namespace {

// The name a screen reader gives a control that shows no text of its own: the text of the
// label before it in the template, without its mnemonic mark and trailing colon.
QString NameFromLabel(const std::string& label) {
    QString name = QString::fromStdString(label);
    // A doubled ampersand stands for a literal one. It is parked as a placeholder character while
    // the single mnemonic marks are removed, then put back, so "R&&B &List:" becomes "R&B List".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name.trimmed();
}

// These kinds show no caption of their own. Labels, buttons, check boxes and placeholders get no
// name from a preceding label.
bool ShowsNoOwnName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::ProgressBar:
        case ControlKind::TreeView:
        case ControlKind::ListView:
        case ControlKind::SpinBox:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Dialog::BuildControls(const DialogTemplate& t) {
    std::string label;  // the text of the last static label, until a control takes it
    for (const ControlTemplate& c : t.controls) {
        QString text = QString::fromStdString(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
            case ControlKind::Static:
                w = new QLabel(text, this);
                break;
            case ControlKind::Button: {
                auto* b = new QPushButton(text, this);
                // Buttons and check boxes report their template id as a command on every click.
                connect(b, &QPushButton::clicked, this, [this, id = c.id] { SendCommand(id); });
                w = b;
                break;
            }
            case ControlKind::CheckBox: {
                auto* b = new QCheckBox(text, this);
                connect(b, &QCheckBox::clicked, this, [this, id = c.id] { SendCommand(id); });
                w = b;
                break;
            }
            case ControlKind::Edit:
                w = new QLineEdit(text, this);
                break;
            case ControlKind::ComboBox:
                w = new QComboBox(this);
                break;
            case ControlKind::ProgressBar:
                w = new QProgressBar(this);
                break;
            case ControlKind::Placeholder:
                w = new QWidget(this);
                break;
            case ControlKind::TreeView: {
                auto* tree = new QTreeWidget(this);
                tree->setHeaderHidden(true);
                w = tree;
                break;
            }
            case ControlKind::SpinBox:
                w = new QSpinBox(this);
                break;
            case ControlKind::ListView: {
                auto* list = new QTreeWidget(this);
                list->setRootIsDecorated(false);
                list->setItemsExpandable(false);
                w = list;
                break;
            }
        }
        w->setGeometry(DialogUnitsToPixels(QRect(c.x, c.y, c.width, c.height)));
        w->setObjectName(QStringLiteral("control_%1").arg(c.id));
        // Any control other than a label takes the pending label text away, whether it uses it or
        // not. A label therefore names only the control right after it: a label, then a button,
        // then an edit leaves the edit unnamed.
        if (c.kind == ControlKind::Static) {
            label = c.text;
        } else {
            if (ShowsNoOwnName(c.kind) && !label.empty())
                w->setAccessibleName(NameFromLabel(label));
            label.clear();
        }
        // A control with a negative id is built and placed but cannot be reached through
        // Control(). A repeated id keeps the later widget.
        if (c.id >= 0) controls_[c.id] = w;
    }
}

void Dialog::Destroy() {
    if (destroyed_) return;
    // Marked first, so a nested Destroy returns at once and every event guard stops calling
    // handlers.
    destroyed_ = true;
    // A box this window owns ends first, so its loop never runs on with a deleted owner.
    CloseModalsOf(this);
    // OnDestroy runs only when OnInit was reached, so it never sees a window whose controls were
    // not built.
    if (initialised_) OnDestroy();
    // Panels inside go after their parent, as on the platform.
    for (Dialog* child : findChildren<Dialog*>(Qt::FindDirectChildrenOnly)) child->Destroy();
    // Both timer maps are emptied so that no stale Qt id still maps to a caller id.
    for (auto& [id, qtId] : timers_) killTimer(qtId);
    timers_.clear();
    timerIdsByQt_.clear();
    hide();
    // Deleted later from the event loop, so the object stays valid for the rest of the call that
    // destroyed it.
    deleteLater();
}

// Null for an id that the template did not register.
QWidget* Dialog::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void Dialog::SetTimer(int id, int periodMs) {
    // A destroyed window starts no timer. Setting an id that is already running restarts it with
    // the new period.
    if (destroyed_) return;
    KillTimer(id);
    // Periods below 1 ms are raised to 1. A 0 from startTimer means the timer did not start; the
    // id then stays unset, because its old timer was already killed.
    int qtId = startTimer(periodMs < 1 ? 1 : periodMs);
    if (qtId == 0) return;
    timers_[id] = qtId;
    // The reverse map lets timerEvent turn Qt's id back into the caller's id.
    timerIdsByQt_[qtId] = id;
}

void Dialog::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    killTimer(it->second);
    timerIdsByQt_.erase(it->second);
    timers_.erase(it);
}

void Dialog::SendCommand(int id) {
    if (initialised_ && !destroyed_) OnCommand(id);
}

bool Dialog::SendCopyData(uint32_t code, const std::string& payload) {
    if (!initialised_ || destroyed_) return true;  // a message to a window that is gone
    return OnCopyData(code, payload);
}

void Dialog::SendActivateApp(bool active) {
    if (initialised_ && !destroyed_) OnActivateApp(active);
}

SizeKind Dialog::CurrentSizeKind() const {
    // Minimised is checked first, so a window that is both minimised and maximised reports
    // Minimized.
    if (isMinimized()) return SizeKind::Minimized;
    if (isMaximized()) return SizeKind::Maximized;
    return SizeKind::Restored;
}

void Dialog::timerEvent(QTimerEvent* event) {
    auto it = timerIdsByQt_.find(event->timerId());
    // Ticks of timers not set through SetTimer, and ticks before OnInit or after Destroy, are
    // dropped.
    if (it == timerIdsByQt_.end() || !initialised_ || destroyed_) return;
    OnTimer(it->second);
}

void Dialog::resizeEvent(QResizeEvent*) {
    if (initialised_ && !destroyed_) OnSize(CurrentSizeKind());
}

void Dialog::moveEvent(QMoveEvent*) {
    if (initialised_ && !destroyed_) OnMove(geometry().topLeft());
}

void Dialog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // OnSize also hears of minimising and maximising through the state change, not only through
    // resizes.
    if (event->type() == QEvent::WindowStateChange && initialised_ && !destroyed_)
        OnSize(CurrentSizeKind());
}

void Dialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (initialised_ && !destroyed_) OnPaint(painter);
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The window goes only through Destroy, so its handlers always see the end.
    event->ignore();
    // OnClose decides what happens; unless it destroys the window, the window stays open.
    if (initialised_ && !destroyed_) OnClose();
}

void Dialog::DispatchMouse(MouseAction action, QMouseEvent* event) {
    if (!initialised_ || destroyed_) return;
    MouseInput input;
    input.action = action;
    // The position is in this window's coordinates, rounded to whole pixels.
    input.pos = event->position().toPoint();
    input.button = event->button();
    input.buttons = event->buttons();
    input.modifiers = event->modifiers();
    OnMouse(input);
}

void Dialog::mousePressEvent(QMouseEvent* e) {
    DispatchMouse(MouseAction::Press, e);
}
void Dialog::mouseReleaseEvent(QMouseEvent* e) {
    DispatchMouse(MouseAction::Release, e);
}
void Dialog::mouseDoubleClickEvent(QMouseEvent* e) {
    DispatchMouse(MouseAction::DoubleClick, e);
}
void Dialog::mouseMoveEvent(QMouseEvent* e) {
    DispatchMouse(MouseAction::Move, e);
}

void Dialog::wheelEvent(QWheelEvent* event) {
    if (!initialised_ || destroyed_) return;
    MouseInput input;
    input.action = MouseAction::Wheel;
    input.pos = event->position().toPoint();
    input.buttons = event->buttons();
    input.modifiers = event->modifiers();
    // Only the vertical turn is passed on, so a horizontal-only scroll arrives with a wheelDelta
    // of 0.
    input.wheelDelta = event->angleDelta().y();
    OnMouse(input);
}

}  // namespace kit
