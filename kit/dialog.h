// Windows of the program: each is built from a template (caption, size and controls in
// dialog units, control ids) and receives what happens to it through a small set of virtual
// handlers. Commands from buttons, menus, keys and forwarded messages all arrive at
// OnCommand(id); timers are identified by the program's own ids.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kit {

enum DialogStyle : uint32_t {
    kStyleChild = 1u << 0,  // a panel inside another window
    kStyleCaption = 1u << 1,
    kStyleSystemMenu = 1u << 2,
    kStyleSizingFrame = 1u << 3,
    kStyleMinimizeBox = 1u << 4,
    kStyleMaximizeBox = 1u << 5,
    kStyleCentered = 1u << 6,
    kStyleVisible = 1u << 7,  // shown as soon as it is created
    kStyleModalFrame = 1u << 8,
};

enum class ControlKind {
    Static,
    Button,
    CheckBox,
    Edit,
    ComboBox,
    ProgressBar,
    Placeholder,
    TreeView,  // a QTreeWidget without a header
    ListView,  // a report-style list: a QTreeWidget with a header and no tree lines
    SpinBox,   // a QSpinBox; its owner sets the range and the unit
};

struct ControlTemplate {
    int id = 0;  // -1 for controls nobody addresses
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct DialogTemplate {
    int id = 0;
    std::string className;  // "quorvel_superhost"...
    std::string caption;
    int width = 0, height = 0;  // dialog units
    uint32_t style = 0;
    std::vector<ControlTemplate> controls;
};

// Adds templates to the process-wide table (a later one replaces an earlier one with the
// same id). Called at start-up before the first dialog is created.
void RegisterDialogTemplates(const std::vector<DialogTemplate>& templates);
const DialogTemplate* FindDialogTemplate(int id);
// The ids of every registered template, in increasing order.
std::vector<int> DialogTemplateIds();

// Converts dialog units to pixels with the dialog font ("MS Shell Dlg", 8 points): a
// horizontal unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height. Needs a Qt application.
QRect DialogUnitsToPixels(const QRect& units);
// The font every template window and its controls are laid out and drawn with.
QFont DialogFont();

// True while some window of the program holds the mouse (a drag is in progress).
bool AnyMouseCapture();

// True when one of the program's windows is the active window of the desktop.
bool AnyActiveWindow();

// Ends the message loop with `exitCode` once control is back in it; when no loop runs yet,
// the next one ends as soon as it starts.
void PostQuitMessage(int exitCode);

enum class SizeKind { Restored, Minimized, Maximized };

enum class MouseAction { Press, Release, DoubleClick, Move, Wheel };

struct MouseInput {
    MouseAction action = MouseAction::Move;
    QPoint pos;  // client coordinates
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int wheelDelta = 0;  // 120 per notch
};

class Dialog : public QWidget {
    Q_OBJECT
  public:
    Dialog();
    ~Dialog() override;

    // Builds the window from template `templateId`: top-level when `parent` is null, else a
    // panel inside it. Runs OnInit; when that fails or the template is unknown the window is
    // destroyed and the result is false.
    bool Create(int templateId, QWidget* parent = nullptr);
    // Runs OnDestroy (then the same for panels inside it), stops every timer, hides the
    // window and deletes it once control is back in the event loop, so it is safe to call
    // from one of this dialog's own handlers. A second call does nothing.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }

    int templateId() const { return templateId_; }
    const std::string& className() const { return className_; }
    // The control with this id, or null.
    QWidget* Control(int id) const;

    // Starts or restarts timer `id`; OnTimer(id) runs every `periodMs`.
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    bool HasTimer(int id) const { return timers_.count(id) != 0; }

    // Deliver synchronously, as messages sent to the window are.
    void SendCommand(int id);
    bool SendCopyData(uint32_t code, const std::string& payload);
    void SendActivateApp(bool active);

  protected:
    virtual bool OnInit() { return true; }
    virtual void OnDestroy() {}
    virtual void OnCommand(int /*id*/) {}
    virtual void OnTimer(int /*id*/) {}
    virtual void OnSize(SizeKind /*kind*/) {}
    virtual void OnMove(QPoint /*clientTopLeft*/) {}
    virtual void OnPaint(QPainter& /*painter*/) {}
    virtual void OnActivateApp(bool /*active*/) {}
    // A forwarded message; false when it was malformed.
    virtual bool OnCopyData(uint32_t /*code*/, const std::string& /*payload*/) { return true; }
    virtual void OnMouse(const MouseInput& /*input*/) {}
    // The close box, the window menu's Close or Alt+F4.
    virtual void OnClose() { Destroy(); }

    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void BuildControls(const DialogTemplate& t);
    void DispatchMouse(MouseAction action, QMouseEvent* event);
    SizeKind CurrentSizeKind() const;

    int templateId_ = 0;
    std::string className_;
    bool initialised_ = false;  // handlers run only after OnInit began, as on the platform
    bool destroyed_ = false;
    std::map<int, QWidget*> controls_;
    std::map<int, int> timers_;        // program id -> Qt timer id
    std::map<int, int> timerIdsByQt_;  // Qt timer id -> program id
};

}  // namespace kit
