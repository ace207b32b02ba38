// The settings page of an output plugin: one list of devices (or sinks) to choose from.
// The choice is written to the plugin's section of the settings file at once. Created on
// the UI thread; the preferences window owns the widgets too, so the page may already be
// gone when this object is destroyed.
#pragma once

#include <quorvel_plugin.h>

#include <QPointer>
#include <QWidget>

class QFormLayout;
#include <string>
#include <vector>

namespace output_common {

struct DeviceChoice {
    std::string id;           // what is stored and opened; "" = the system's default
    std::string description;  // what the list shows
};

// A whole number the page offers below the list, stored under `key` of the same section.
struct NumberField {
    std::string label;  // e.g. "Buffer (ms):"
    std::string key;    // also the field's object name
    int def = 0;
    int min = 0;
    int max = 0;
};

struct DevicePageSpec {
    std::string title;    // e.g. "ALSA output settings", shown in capitals
    std::string label;    // e.g. "Device:"
    std::string section;  // settings section
    std::string key;      // settings key
    std::string defaultId;
    std::vector<NumberField> numbers = {};
};

class DevicePage : public quorvel::SettingsPage {
  public:
    DevicePage(DevicePageSpec params, std::vector<DeviceChoice> choices);
    ~DevicePage() override;
    void create(void* parent, int32_t x, int32_t y) override;

    // The stored choice, or the default when none is stored.
    std::string StoredId() const;

  private:
    void AddNumber(QWidget* page, QFormLayout* form, const NumberField& field);

    DevicePageSpec spec_;
    std::vector<DeviceChoice> choices_;
    QPointer<QWidget> page_;
};

}  // namespace output_common
