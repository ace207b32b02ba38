#include "kit/modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <utility>
#include <vector>

namespace kit {

namespace {

struct PendingAction {
    QPointer<QObject> context;
    std::function<void()> action;
};

// The dialogs in RunModal, innermost last; an entry is null once its dialog was deleted.
std::vector<QPointer<QDialog>>& Running() {
    static std::vector<QPointer<QDialog>> running;
    return running;
}

// Exits waiting for the modals' loops to unwind. While any waits, no modal is shown.
std::vector<PendingAction>& Pending() {
    static std::vector<PendingAction> pending;
    return pending;
}

bool g_runQueued = false;

void RunPendingActions() {
    g_runQueued = false;
    if (!Running().empty()) return;  // the last RunModal to return queues the next try
    std::vector<PendingAction> actions = std::move(Pending());
    Pending().clear();
    for (PendingAction& pending : actions)
        if (pending.context) pending.action();
}

// Queued, not called: the event loop takes it up only after the loop that is unwinding now
// has returned.
void QueuePendingActions() {
    if (g_runQueued) return;
    g_runQueued = true;
    QMetaObject::invokeMethod(qApp, &RunPendingActions, Qt::QueuedConnection);
}

bool Within(const QWidget* widget, const QWidget* ancestor) {
    for (; widget; widget = widget->parentWidget())
        if (widget == ancestor) return true;
    return false;
}

// The modal window in front when it blocks `owner`, else `owner`.
QWidget* OwnerInFront(QWidget* owner) {
    QWidget* front = QApplication::activeModalWidget();
    if (!front || Within(owner, front)) return owner;
    return front;
}

// A modal dialog that some code shows with a loop of its own instead of through RunModal
// (a plugin's settings page may); closing it ends that loop the same way.
bool CloseOtherModals() {
    bool any = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible() || dialog->windowModality() == Qt::NonModal) continue;
        dialog->reject();
        any = true;
    }
    return any;
}

}  // namespace

int RunModal(QDialog* dialog, const std::function<void()>& collect) {
    if (!Pending().empty()) {
        delete dialog;
        return QDialog::Rejected;
    }
    QWidget* owner = dialog->parentWidget();
    QWidget* front = OwnerInFront(owner);
    if (front != owner) dialog->setParent(front, dialog->windowFlags());

    QPointer<QDialog> guard(dialog);
    Running().push_back(guard);
    int result = dialog->exec();
    // Runs nest strictly, so this run's entry is the last one.
    Running().pop_back();
    if (guard && collect) collect();
    if (!guard) result = QDialog::Rejected;
    delete guard.data();
    if (Running().empty() && !Pending().empty()) QueuePendingActions();
    return result;
}

bool ModalRunning() {
    return !Running().empty();
}

void CloseModalsThen(QObject* context, std::function<void()> action) {
    bool closing = !Running().empty();
    // Innermost first: each loop ends before the one that runs it.
    for (auto it = Running().rbegin(); it != Running().rend(); ++it)
        if (*it) (*it)->reject();
    if (CloseOtherModals()) closing = true;
    if (!closing) {
        action();
        return;
    }
    Pending().push_back({context, std::move(action)});
    if (Running().empty()) QueuePendingActions();
}

void CloseModalsOf(const QWidget* owner) {
    for (auto it = Running().rbegin(); it != Running().rend(); ++it)
        if (*it && Within(*it, owner)) (*it)->reject();
}

}  // namespace kit
