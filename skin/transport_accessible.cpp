/*
 * Exposes the transport strip's painted controls, which are not widgets, to Qt accessibility. A
 * factory installed once gives each TransportPanel a tool-bar interface whose children follow
 * kStripReadingOrder. Those children are created on first request, registered with QAccessible,
 * and deleted by the strip's interface when it goes. Each child reads text and state from the
 * panel and slider values from the player under the player lock, and it hands actions back to the
 * panel. StripAccessibleEcho sends change events only while a client listens, comparing what is
 * shown with what it last reported; events go to the sink, or to QAccessible when none is set.
 */
#include "skin/transport_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <cstdio>
#include <iterator>
#include <map>

#include "playback/player_lock.h"
#include "skin/transport_panel.h"

namespace skin {

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

// The count comes from the reading-order array, so child indices 0 to kStripControls - 1 map one
// to one onto it.
constexpr int kStripControls = static_cast<int>(std::size(kStripReadingOrder));

enum class Kind { Text, Button, Toggle, Slider };

// Any id not listed here, unknown ones included, counts as a plain button.
Kind KindOf(int id) {
    switch (id) {
        case kTimeTextId:
        case kStatusTextId:
            return Kind::Text;
        case kRepeatButtonId:
        case kShuffleButtonId:
            return Kind::Toggle;
        case kSeekSliderId:
        case kVolumeSliderId:
            return Kind::Slider;
        default:
            return Kind::Button;
    }
}

// Gives -1 for an id not in the reading order; child(-1) returns null, so lookups by such an id
// yield no interface.
int ReadingIndex(int id) {
    for (int i = 0; i < kStripControls; ++i)
        if (kStripReadingOrder[i] == id) return i;
    return -1;
}

// For example, -6.5 gives "-6.50 dB".
QString VolumeText(double decibels) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f dB", decibels);
    return QString::fromLatin1(text);
}

// One control of the strip. It holds the panel weakly: once the panel is gone the
// interface answers as invalid until the strip's interface deletes it.
class StripControlAccessible : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleValueInterface {
  public:
    StripControlAccessible(TransportPanel* panel, int id) : panel_(panel), id_(id) {}

    // Valid only while the panel exists and still has a control under this id.
    bool isValid() const override { return panel_ && panel_->VirtualControl(id_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        // The parent is the panel's own interface, which the strip factory creates.
        return panel_ ? QAccessible::queryAccessibleInterface(panel_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    // A text offers neither extra interface, and only sliders offer a value: the repeat toggle
    // gets actions but no value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const Kind kind = KindOf(id_);
        if (type == QAccessible::ActionInterface && kind != Kind::Text)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface && kind == Kind::Slider)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Buttons press; sliders step; every control but a text can take the focus.
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

  private:
    kit::VirtualWindow* control() const { return panel_ ? panel_->VirtualControl(id_) : nullptr; }

    QPointer<TransportPanel> panel_;
    int id_;
};

// A text reports what it shows as both Name and Value. The other controls report a fixed name. The
// seek slider's value is the time text's current string, and the volume slider's value is its
// decibels formatted.
QString StripControlAccessible::text(QAccessible::Text t) const {
    if (!panel_) return {};
    const Kind kind = KindOf(id_);
    if (kind == Kind::Text) {
        // A text is read as it shows; what it is tells its description.
        if (t == QAccessible::Description) return QString::fromLatin1(StripControlName(id_));
        if (t != QAccessible::Name && t != QAccessible::Value) return {};
        auto* text = dynamic_cast<kit::StaticText*>(control());
        return text ? QString::fromStdString(text->GetText()) : QString();
    }
    if (t == QAccessible::Name) return QString::fromLatin1(StripControlName(id_));
    if (t != QAccessible::Value || kind != Kind::Slider) return {};
    if (id_ == kSeekSliderId) {
        auto* time = dynamic_cast<kit::StaticText*>(panel_->VirtualControl(kTimeTextId));
        return time ? QString::fromStdString(time->GetText()) : QString();
    }
    return VolumeText(currentValue().toDouble());
}

QRect StripControlAccessible::rect() const {
    kit::VirtualWindow* c = control();
    if (!c) return {};
    const QRect local = c->GetPosition();
    // Control positions are panel-local; only the top-left is mapped to screen coordinates, and
    // the size is kept.
    return QRect(panel_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role StripControlAccessible::role() const {
    switch (KindOf(id_)) {
        case Kind::Text:
            return QAccessible::StaticText;
        case Kind::Slider:
            return QAccessible::Slider;
        default:
            return QAccessible::Button;
    }
}

QAccessible::State StripControlAccessible::state() const {
    QAccessible::State s;
    kit::VirtualWindow* c = control();
    if (!c) {
        s.invalid = true;
        return s;
    }
    // Hidden when either the control or the whole panel is hidden.
    s.invisible = !c->IsVisible() || !panel_->isVisible();
    const Kind kind = KindOf(id_);
    if (kind == Kind::Text) {
        s.readOnly = true;
        return s;
    }
    s.focusable = true;
    // Focused only when the panel holds keyboard focus and its focused control is this one.
    s.focused = panel_->hasFocus() && panel_->FocusedControlId() == id_;
    if (auto* slider = dynamic_cast<kit::Slider*>(c)) s.disabled = slider->GetGrayed();
    if (auto* button = dynamic_cast<kit::IconButton*>(c)) {
        s.disabled = button->IsGrayed();
        s.pressed = button->IsPressed();
    }
    if (kind == Kind::Toggle) {
        s.checkable = true;
        s.checked = panel_->ToggleOn(id_);
    }
    return s;
}

QStringList StripControlAccessible::actionNames() const {
    switch (KindOf(id_)) {
        case Kind::Text:
            return {};
        case Kind::Slider:
            return {increaseAction(), decreaseAction(), setFocusAction()};
        case Kind::Toggle:
            return {pressAction(), toggleAction(), setFocusAction()};
        case Kind::Button:
            break;
    }
    return {pressAction(), setFocusAction()};
}

void StripControlAccessible::doAction(const QString& name) {
    // Names outside this kind's list are ignored, e.g. "increase" sent to a button does nothing.
    if (!panel_ || !actionNames().contains(name)) return;
    if (name == setFocusAction()) {
        // The panel takes focus first so that the control's focus shows.
        panel_->setFocus(Qt::OtherFocusReason);
        panel_->FocusControl(id_);
    } else if (name == increaseAction() || name == decreaseAction()) {
        panel_->StepSlider(id_, name == increaseAction() ? 1 : -1);
    } else {
        panel_->PressControl(id_);
    }
}

QVariant StripControlAccessible::currentValue() const {
    if (!panel_) return {};
    // Player values are read under the player lock.
    PlayerLockGuard lock(PlayerLock());
    playback::Player& player = panel_->player();
    if (id_ == kVolumeSliderId) return player.volumeDecibels();
    // A position below zero reads as 0, and so does any position when nothing is loaded.
    return player.isLoaded() ? std::max(0.0, player.GetPlayPosition()) : 0.0;
}

void StripControlAccessible::setCurrentValue(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!panel_ || !ok) return;
    // The cast picks the slider type, so the same number means seconds for seek and decibels for
    // volume; text that is not a number is ignored.
    if (auto* seek = dynamic_cast<SeekSlider*>(control())) seek->SeekToSeconds(number);
    if (auto* volume = dynamic_cast<VolumeSlider*>(control())) volume->SetDecibels(number);
}

QVariant StripControlAccessible::maximumValue() const {
    if (!panel_) return {};
    // Volume runs from -150 to 0 dB; the seek maximum is the track length, clamped at zero.
    if (id_ == kVolumeSliderId) return 0.0;
    PlayerLockGuard lock(PlayerLock());
    return std::max(0.0, panel_->player().lengthSeconds());
}

QVariant StripControlAccessible::minimumValue() const {
    return id_ == kVolumeSliderId ? -150.0 : 0.0;
}

QVariant StripControlAccessible::minimumStepSize() const {
    return id_ == kVolumeSliderId ? kVolumeStepDecibels : kSeekStepSeconds;
}

// The strip itself: a tool bar whose children are the controls it paints.
class StripAccessible : public QAccessibleWidget {
  public:
    explicit StripAccessible(TransportPanel* panel)
        : QAccessibleWidget(panel, QAccessible::ToolBar, QStringLiteral("Transport")) {}
    ~StripAccessible() override {
        // Interfaces registered with QAccessible are deleted by id, not directly.
        for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("Transport");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return kStripControls; }
    // Creates each child on first request and keeps its registered id. The map is mutable because
    // child is const, and later calls return the same interface.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= kStripControls) return nullptr;
        auto it = children_.find(index);
        if (it != children_.end()) return QAccessible::accessibleInterface(it->second);
        auto* iface = new StripControlAccessible(panel(), kStripReadingOrder[index]);
        children_[index] = QAccessible::registerAccessibleInterface(iface);
        return iface;
    }
    // Only children already handed out can be found; any other interface gives -1.
    int indexOfChild(const QAccessibleInterface* iface) const override {
        for (const auto& [index, id] : children_)
            if (QAccessible::accessibleInterface(id) == iface) return index;
        return -1;
    }
    // x and y are screen coordinates. The first visible control in reading order that contains the
    // point wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = panel()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < kStripControls; ++i) {
            kit::VirtualWindow* c = panel()->VirtualControl(kStripReadingOrder[i]);
            if (c && c->IsVisible() && c->GetPosition().contains(local)) return child(i);
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!panel()->hasFocus()) return nullptr;
        return child(ReadingIndex(panel()->FocusedControlId()));
    }

  private:
    // widget() is the panel given to the constructor, so the cast holds.
    TransportPanel* panel() const { return static_cast<TransportPanel*>(widget()); }

    mutable std::map<int, QAccessible::Id> children_;  // reading index -> registered id
};

// Whether an accessibility client listens. The platform's bridge says so through
// QAccessible::setActive, which reaches activation observers on every platform.
class ClientWatch : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override { active_ = active; }
    // Either the observer saw activation, or Qt reports accessibility active already.
    bool listens() const { return active_ || QAccessible::isActive(); }

  private:
    bool active_ = false;
};

ClientWatch& Watch() {
    static ClientWatch watch;
    return watch;
}

QAccessibleInterface* StripFactory(const QString& className, QObject* object) {
    // The check is on the class name string; qobject_cast then confirms the object's type, and
    // null is returned for every other class.
    if (className != QLatin1String("skin::TransportPanel")) return nullptr;
    auto* panel = qobject_cast<TransportPanel*>(object);
    return panel ? new StripAccessible(panel) : nullptr;
}

// Null sends events to QAccessible::updateAccessibility.
StripEventSink g_sink = nullptr;

void Send(QAccessibleEvent* event) {
    if (g_sink)
        g_sink(event);
    else
        QAccessible::updateAccessibility(event);
}

QAccessibleInterface* ControlInterface(TransportPanel& panel, int id) {
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(&panel);
    // Asking for a child creates its interface if none exists yet, so reporting an event can
    // create it.
    return strip ? strip->child(ReadingIndex(id)) : nullptr;
}

void Tell(QAccessibleInterface* iface, QAccessible::Event type) {
    if (!iface) return;
    QAccessibleEvent event(iface, type);
    Send(&event);
}

void TellValue(QAccessibleInterface* iface) {
    if (!iface || !iface->valueInterface()) return;
    // The value sent is read at send time from the player, not taken from StripShown.
    QAccessibleValueChangeEvent event(iface, iface->valueInterface()->currentValue());
    Send(&event);
}

void TellChecked(QAccessibleInterface* iface) {
    if (!iface) return;
    QAccessible::State changed;
    // Only the changed flag is marked; a client reads the actual checked state back through
    // state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(iface, changed);
    Send(&event);
}

}  // namespace

void InstallTransportAccessibility() {
    // The static's initialiser runs once, so repeated calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(StripFactory);
        QAccessible::installActivationObserver(&Watch());
        return true;
    }();
    (void)installed;
}

void SetStripEventSink(StripEventSink sink) {
    g_sink = sink;
}

const char* StripControlName(int id) {
    switch (id) {
        case kPauseButtonId:
            return "Pause";
        case kPreviousButtonId:
            return "Previous";
        case kNextButtonId:
            return "Next";
        case kPlayButtonId:
            return "Play";
        case kStopButtonId:
            return "Stop";
        case kRepeatButtonId:
            return "Repeat";
        case kShuffleButtonId:
            return "Shuffle";
        case kSeekSliderId:
            return "Seek";
        case kVolumeSliderId:
            return "Volume";
        case kTimeTextId:
            return "Time";
        case kStatusTextId:
            return "Status";
        default:
            return "";
    }
}

void StripAccessibleEcho::Update(TransportPanel& panel, const StripShown& now) {
    // With no client listening, told_ is cleared so that the next call with a client reports every
    // field.
    if (!Watch().listens()) {
        told_ = false;
        return;
    }
    // On the first report after quiet, every field is sent. Afterwards only changes are sent: a
    // time going from "0:01" to "0:02" sends a name change for the time text and a value change
    // for the seek slider.
    const bool all = !told_;
    if (all || now.time != last_.time) {
        Tell(ControlInterface(panel, kTimeTextId), QAccessible::NameChanged);
        TellValue(ControlInterface(panel, kSeekSliderId));
    }
    if (all || now.status != last_.status)
        Tell(ControlInterface(panel, kStatusTextId), QAccessible::NameChanged);
    if (all || now.decibels != last_.decibels) TellValue(ControlInterface(panel, kVolumeSliderId));
    if (all || now.repeat != last_.repeat) TellChecked(ControlInterface(panel, kRepeatButtonId));
    if (all || now.shuffle != last_.shuffle) TellChecked(ControlInterface(panel, kShuffleButtonId));
    // A change in whether a track is loaded is reported as a change of the seek slider's disabled
    // flag.
    if (all || now.loaded != last_.loaded) {
        QAccessible::State changed;
        changed.disabled = true;
        if (QAccessibleInterface* seek = ControlInterface(panel, kSeekSliderId)) {
            QAccessibleStateChangeEvent event(seek, changed);
            Send(&event);
        }
    }
    // Saved only after sending, so the next call compares against what was reported.
    last_ = now;
    told_ = true;
}

void StripAccessibleEcho::FocusMoved(TransportPanel& panel, int id) {
    // Nothing is sent unless a client listens and the panel holds keyboard focus.
    if (!Watch().listens() || !panel.hasFocus()) return;
    Tell(ControlInterface(panel, id), QAccessible::Focus);
}

}  // namespace skin
