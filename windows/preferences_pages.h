// The preferences window's own pages, each a child dialog laid over its page area: General
// (list colours), Media library (music folders), Playback (gapless joins and ReplayGain),
// Audio system (output and resampler), Disk I/O (read and write buffering) and the page
// shown instead of the audio pages while a track is loaded. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/dialog.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;
class SettingsFile;

namespace windows {

class PendingSettings;

inline constexpr char kPreferencesSection[] = "preferences";
inline constexpr int kDefaultBackgroundColor = 0;
inline constexpr int kDefaultTextColor = 0xC0C0C0;

// Colours are kept as 0xRRGGBB; only those 24 bits of a stored value are used.
uint32_t StoredColor(const SettingsFile& settings, const char* key, int def);

// Reads an edit's text as a signed 32-bit integer: an optional sign and digits, with
// spaces around allowed. Anything else, or a number out of range, gives 0.
int32_t ParseEditNumber(const std::string& text);

// What the pages share with their window for its whole run.
struct PageContext {
    SettingsFile& settings;
    PendingSettings& pending;
};

// General: the playlist's background and text colours, staged until OK or Apply.
class GeneralPage : public kit::Dialog {
    Q_OBJECT
  public:
    // `customColors` are the colour dialogs' sixteen custom colours, kept for the run.
    GeneralPage(PageContext context, std::array<uint32_t, 16>& customColors);
    uint32_t backgroundColor() const { return background_; }
    uint32_t textColor() const { return text_; }

  protected:
    bool OnInit() override;
    void OnCommand(int id) override;
    void OnPaint(QPainter& painter) override;

  private:
    void ChooseColor(uint32_t& color, const char* key);
    void EnableCloseToTray();

    PageContext context_;
    std::array<uint32_t, 16>& customColors_;
    uint32_t background_ = 0;
    uint32_t text_ = 0;
};

// Media library: the music folders offered to a media-library plugin, written at once.
class MediaLibraryPage : public kit::Dialog {
    Q_OBJECT
  public:
    explicit MediaLibraryPage(PageContext context) : context_(context) {}
    QTreeWidget* list() const;

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;

  private:
    void RecordSelection();
    void AddPath();
    void RemoveSelected();
    void StorePaths();

    PageContext context_;
    std::vector<int> selectedRows_;
};

// Playback: gapless joins and ReplayGain, staged. Shown while a track plays too, since the
// Player takes these settings from its next track on.
class PlaybackPage : public kit::Dialog {
    Q_OBJECT
  public:
    explicit PlaybackPage(PageContext context) : context_(context) {}

  protected:
    bool OnInit() override;
    void OnCommand(int id) override;

  private:
    void SetUpModeCombo(int shown);
    void SetUpGainBox(int id, const char* key, int shown);
    void EnableGainControls();

    PageContext context_;
};

// Audio system: the output to use (written at once) and the resampler (staged).
class AudioSystemPage : public kit::Dialog {
    Q_OBJECT
  public:
    // `systems` are the audio systems' names, in the order the plugins registered them.
    AudioSystemPage(PageContext context, std::vector<std::string> systems)
        : context_(context), systems_(std::move(systems)) {}

  protected:
    bool OnInit() override;

  private:
    void StageResampler();

    PageContext context_;
    std::vector<std::string> systems_;
};

// Disk I/O: how plugins read files (staged); the write settings are shown but disabled.
class DiskIoPage : public kit::Dialog {
    Q_OBJECT
  public:
    explicit DiskIoPage(PageContext context) : context_(context) {}

  protected:
    bool OnInit() override;

  private:
    void SetUpModeCombo(int id, const char* key, int storedDefault,
                        const std::vector<std::pair<const char*, int>>& entries, int fallbackIndex);
    void SetUpNumberEdit(int id, const char* key, int def);

    PageContext context_;
};

// Shown instead of an audio page while a track is loaded. Its button stops playback and
// releases the audio system through `stopPlayback`.
class PlaybackActivePage : public kit::Dialog {
    Q_OBJECT
  public:
    explicit PlaybackActivePage(std::function<void()> stopPlayback)
        : stopPlayback_(std::move(stopPlayback)) {}

  protected:
    void OnCommand(int id) override;

  private:
    std::function<void()> stopPlayback_;
};

}  // namespace windows
