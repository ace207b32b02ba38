/*
 * QtUiServices shows real Qt dialogs and hands paths and addresses to QDesktopServices, while
 * RecordingUiServices appends each call's arguments to public vectors and pops scripted answers
 * front first. Ui() returns the object installed through SetUi, otherwise a function-local Qt
 * instance. Each Qt dialog is created with new and passed to RunModal together with a callback
 * that reads its result. DialogNameFilters builds the filter strings that both file dialogs show.
 */
#include "kit/ui_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include "kit/modal.h"

namespace kit {

namespace {
// Constructed on the first call to Ui() that finds nothing installed.
QtUiServices& QtServices() {
    static QtUiServices services;
    return services;
}
// Set only through SetUi; while null, Ui() falls back to QtServices().
UiServices* g_installed = nullptr;
}  // namespace

UiServices& Ui() {
    return g_installed ? *g_installed : QtServices();
}

void SetUi(UiServices* services) {
    g_installed = services;
}

namespace {
void ShowBox(QMessageBox::Icon icon, QWidget* owner, const std::string& caption,
             const std::string& text) {
    // Nothing is read back after the box closes, since OK is its only button.
    RunModal(new QMessageBox(icon, QString::fromStdString(caption), QString::fromStdString(text),
                             QMessageBox::Ok, owner));
}
}  // namespace

void QtUiServices::MessageBox(QWidget* owner, const std::string& caption, const std::string& text) {
    ShowBox(QMessageBox::Warning, owner, caption, text);
}

void QtUiServices::InformationBox(QWidget* owner, const std::string& caption,
                                  const std::string& text) {
    // Differs from MessageBox only by the missing warning icon.
    ShowBox(QMessageBox::NoIcon, owner, caption, text);
}

void RecordingUiServices::MessageBox(QWidget* owner, const std::string& caption,
                                     const std::string& text) {
    // RecordingUiServices does not override InformationBox, so the base class sends it here and it
    // lands in messages too. Only whether an owner was given is kept, not the pointer.
    messages.push_back({owner != nullptr, caption, text});
}

void QtUiServices::OpenWithDesktop(const std::string& path) {
    // fromLocalFile makes a file URL from the path, so characters such as "#" or spaces in a name
    // are not read as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void RecordingUiServices::OpenWithDesktop(const std::string& path) {
    opened.push_back(path);
}

void QtUiServices::OpenUrl(const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

namespace {}  // namespace

// Example: {"Lists", "*.qpl;*.m3u"} gives "Lists (*.qpl *.QPL *.m3u *.M3U)". A pattern already
// equal to its capitals, such as "*", is not repeated.
QStringList DialogNameFilters(const std::vector<FileFilter>& filters) {
    QStringList nameFilters;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        // An empty pattern string splits into one empty pattern, so the filter reads "Lists ()".
        for (const QString& pattern : QString::fromStdString(filter.patterns).split(';')) {
            patterns << pattern;
            // Qt's own dialog ignores case, but the desktop's dialog may not: a name in
            // capitals ("TRACK.FLAC") is matched by a pattern in capitals too.
            if (pattern.toUpper() != pattern) patterns << pattern.toUpper();
        }
        nameFilters << QString::fromStdString(filter.description) + " (" + patterns.join(' ') + ")";
    }
    return nameFilters;
}

namespace {

// Runs the dialog; the first path chosen, or empty when it was cancelled.
std::string FirstChosen(QFileDialog* dialog) {
    std::string chosen;
    RunModal(dialog, [&] {
        // Only an accepted dialog with a selection gives a path, and only the first selected file
        // is kept.
        if (dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().front().toStdString();
    });
    return chosen;
}
}  // namespace

std::string QtUiServices::FolderDialog(QWidget* owner, const std::string& title) {
    auto* dialog = new QFileDialog(owner, QString::fromStdString(title));
    dialog->setFileMode(QFileDialog::Directory);
    // ShowDirsOnly hides files, so only folders can be picked.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return FirstChosen(dialog);
}

std::vector<std::string> QtUiServices::OpenFilesDialog(QWidget* owner, const std::string& title,
                                                       const std::vector<FileFilter>& filters,
                                                       const std::string& defaultExtension) {
    auto* dialog = new QFileDialog(owner, QString::fromStdString(title));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(DialogNameFilters(filters));
    dialog->setDefaultSuffix(QString::fromStdString(defaultExtension));
    std::vector<std::string> chosen;
    RunModal(dialog, [&] {
        // A rejected dialog leaves the list empty; accepted paths keep the dialog's order.
        if (dialog->result() != QDialog::Accepted) return;
        for (const QString& file : dialog->selectedFiles()) chosen.push_back(file.toStdString());
    });
    return chosen;
}

std::string RecordingUiServices::FolderDialog(QWidget* owner, const std::string& title) {
    (void)owner;
    // The title is recorded before an answer is looked for, so a cancelled dialog still appears in
    // folderDialogs. The owner is not recorded.
    folderDialogs.push_back(title);
    if (folderAnswers.empty()) return {};
    std::string answer = folderAnswers.front();
    // Answers are consumed front first, so a test lists them in the order the dialogs open.
    folderAnswers.erase(folderAnswers.begin());
    return answer;
}

std::vector<std::string> RecordingUiServices::OpenFilesDialog(
    QWidget* owner, const std::string& title, const std::vector<FileFilter>& filters,
    const std::string& defaultExtension) {
    // Open dialogs reuse the SaveDialog record, since they take the same arguments.
    openDialogs.push_back({owner != nullptr, title, filters, defaultExtension});
    if (openAnswers.empty()) return {};
    std::vector<std::string> answer = openAnswers.front();
    openAnswers.erase(openAnswers.begin());
    return answer;
}

std::string QtUiServices::SaveFileDialog(QWidget* owner, const std::string& title,
                                         const std::vector<FileFilter>& filters,
                                         const std::string& defaultExtension) {
    auto* dialog = new QFileDialog(owner, QString::fromStdString(title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Kept in a local copy because the filterSelected handler maps the chosen name string back to
    // its filter.
    const QStringList names = DialogNameFilters(filters);
    dialog->setNameFilters(names);
    dialog->setDefaultSuffix(QString::fromStdString(defaultExtension));
    // A name typed without an extension gets the chosen filter's, so that the filter
    // decides what is saved; "All files" gives the default one.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, names, filters, defaultExtension](const QString& chosen) {
                         // DialogNameFilters emits one name per filter in order, so a name's index
                         // is also its filter's index. An unknown name leaves the suffix as it
                         // was.
                         const qsizetype index = names.indexOf(chosen);
                         if (index < 0) return;
                         const std::string& patterns = filters[static_cast<size_t>(index)].patterns;
                         // Only the first pattern counts. Examples: "*.qpl;*.QPL" gives "qpl"; "*"
                         // or "*.*" gives defaultExtension; "data*" has no "*." prefix and also
                         // falls back to defaultExtension.
                         std::string suffix = patterns.substr(0, patterns.find(';'));
                         suffix = suffix.rfind("*.", 0) == 0 ? suffix.substr(2) : "";
                         if (suffix.empty() || suffix == "*") suffix = defaultExtension;
                         dialog->setDefaultSuffix(QString::fromStdString(suffix));
                     });
    return FirstChosen(dialog);
}

void RecordingUiServices::OpenUrl(const std::string& url) {
    urls.push_back(url);
}

std::string RecordingUiServices::SaveFileDialog(QWidget* owner, const std::string& title,
                                                const std::vector<FileFilter>& filters,
                                                const std::string& defaultExtension) {
    // Recorded even when no answer is left, which then reads as a cancel.
    saveDialogs.push_back({owner != nullptr, title, filters, defaultExtension});
    if (saveAnswers.empty()) return {};
    std::string answer = saveAnswers.front();
    saveAnswers.erase(saveAnswers.begin());
    return answer;
}

}  // namespace kit
