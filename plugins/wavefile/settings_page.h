// The preferences page of each output: edits its section of the settings file and writes
// every change at once.
#pragma once

#include <quorvel_plugin.h>

#include <QPointer>
#include <QWidget>

class QFormLayout;

#include "output_settings.h"

namespace wavefile {

class OutputSettingsPage final : public quorvel::SettingsPage {
  public:
    explicit OutputSettingsPage(OutputKind kind) : kind_(kind) {}
    ~OutputSettingsPage() override;
    void create(void* parent, int32_t x, int32_t y) override;

  private:
    void addPathRow(QFormLayout* form, const OutputSettings& settings);
    void addRateRow(QFormLayout* form, const OutputSettings& settings);
    void addSpeedRow(QFormLayout* form, const OutputSettings& settings);

    const OutputKind kind_;
    QPointer<QWidget> page_;  // owned by the parent window too: it may already be gone
};

}  // namespace wavefile
