/*
 * Builds one output's settings page inside the host's parent widget and saves each edit straight
 * to that output's section. The current values come from LoadSettings once, when create() runs;
 * each row's signal handler then calls the matching Save function with the kind copied into it, so
 * handlers never touch the page object itself. Every handler is connected after its widget has
 * been given its starting value, so building the page writes nothing.
 */
#include "settings_page.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "page_frame.h"

namespace wavefile {
namespace {

constexpr int kCommonRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                48000, 88200, 96000, 176400, 192000};

}  // namespace

OutputSettingsPage::~OutputSettingsPage() {
    // QPointer becomes null once the parent window has deleted the page, and deleting null does
    // nothing, so this is sound whichever goes first.
    delete page_.data();
}

void OutputSettingsPage::create(void* parent, int32_t x, int32_t y) {
    // A second create() on the same object keeps the existing page instead of building another.
    if (page_) return;
    page_ = new QWidget(static_cast<QWidget*>(parent));
    // Gives e.g. "wavefile_page" or "null_output_page".
    page_->setObjectName(QString::fromLatin1(SectionName(kind_)) + "_page");
    page_->setGeometry(output_common::HostPageRect(page_->parentWidget(), x, y));
    const OutputSettings settings = LoadSettings(kind_);
    const QString heading = kind_ == OutputKind::kWaveFile
                                ? QStringLiteral("WaveFile output settings")
                                : QStringLiteral("Null output settings");
    QVBoxLayout* layout = output_common::StartHostStylePage(page_, heading);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);
    layout->addStretch(1);
    if (kind_ == OutputKind::kWaveFile) addPathRow(form, settings);
    addRateRow(form, settings);
    addSpeedRow(form, settings);
    auto* note = new QLabel(
        QStringLiteral("Speed above 1 asks for audio faster than real time (for tests)."), page_);
    note->setWordWrap(true);
    form->addRow(note);
    page_->show();
}

void OutputSettingsPage::addPathRow(QFormLayout* form, const OutputSettings& settings) {
    auto* edit = new QLineEdit(QString::fromStdString(settings.path), page_);
    edit->setObjectName("path");
    auto* browse = new QPushButton(QStringLiteral("Browse..."), page_);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("Output file:"), row);
    // Copied so the handlers hold a value, not this: the widgets belong to the parent window and
    // may outlive this object.
    const OutputKind kind = kind_;
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, kind] {
        // editingFinished also fires when focus merely leaves the field; the modified flag keeps
        // an unchanged path from being written again.
        if (edit->isModified()) SavePath(kind, edit->text().toStdString());
        edit->setModified(false);
    });
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, kind] {
        const QString chosen = QFileDialog::getSaveFileName(
            edit, QStringLiteral("Output file"), edit->text(), QStringLiteral("WAV files (*.wav)"));
        if (chosen.isEmpty()) return;
        // setText clears the modified flag, so the chosen path is saved here directly and a later
        // focus change does not save it twice.
        edit->setText(chosen);
        SavePath(kind, chosen.toStdString());
    });
}

void OutputSettingsPage::addRateRow(QFormLayout* form, const OutputSettings& settings) {
    auto* combo = new QComboBox(page_);
    combo->setObjectName("sample_rate");
    for (int rate : kCommonRates) combo->addItem(QStringLiteral("%1 Hz").arg(rate), rate);
    int index = combo->findData(settings.sampleRate);
    // A stored rate not in the list, e.g. 12000, is added as an extra item and selected, so the
    // page shows the value actually in use.
    if (index < 0) {
        combo->addItem(QStringLiteral("%1 Hz").arg(settings.sampleRate), settings.sampleRate);
        index = combo->count() - 1;
    }
    // Done before the connect below, so selecting the loaded rate saves nothing.
    combo->setCurrentIndex(index);
    form->addRow(QStringLiteral("Sample rate:"), combo);
    const OutputKind kind = kind_;
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, kind](int i) {
        if (i >= 0) SaveSampleRate(kind, combo->itemData(i).toInt());
    });
}

void OutputSettingsPage::addSpeedRow(QFormLayout* form, const OutputSettings& settings) {
    auto* spin = new QDoubleSpinBox(page_);
    spin->setObjectName("speed");
    // The same limits LoadSettings enforces, so any value the box can produce is one that loads
    // back unchanged.
    spin->setRange(kMinSpeed, kMaxSpeed);
    spin->setDecimals(2);
    spin->setKeyboardTracking(false);  // one write per finished edit, not per keystroke
    spin->setValue(settings.speed);
    form->addRow(QStringLiteral("Speed:"), spin);
    const OutputKind kind = kind_;
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                     [kind](double value) { SaveSpeed(kind, value); });
}

}  // namespace wavefile
