#include "kit/ui_services.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>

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

void QtUiServices::OpenWithDesktop(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void RecordingUiServices::OpenWithDesktop(const std::string& path) { opened.push_back(path); }

}  // namespace kit
