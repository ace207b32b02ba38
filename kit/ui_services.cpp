#include "kit/ui_services.h"

#include <QMessageBox>
#include <QString>

namespace kit {

namespace {
QtUiServices& QtServices() {
    static QtUiServices services;
    return services;
}
UiServices* g_installed = nullptr;
}  // namespace

UiServices& Ui() { return g_installed ? *g_installed : QtServices(); }

void SetUi(UiServices* services) { g_installed = services; }

void QtUiServices::MessageBox(QWidget* owner, const std::string& caption,
                              const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.exec();
}

void RecordingUiServices::MessageBox(QWidget* owner, const std::string& caption,
                                     const std::string& text) {
    messages.push_back({owner != nullptr, caption, text});
}

}  // namespace kit
