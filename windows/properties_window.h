// The properties window: the tags and technical data of the tracks that were selected when
// it opened, one block of key/value rows per file. A loader thread makes a tag reader for
// each file; the window takes one finished reader per tick and adds its block, so a long
// selection fills in while the title counts the files done ("Properties | Loading 1,234 of
// 10,012", a file no plugin reads counting as done). Modeless and single: the selection is
// fixed at opening.
//
// Threads: the window lives on the UI thread. The loader thread only makes tag readers and
// queues them; the UI thread reads and destroys them. Closing the window stops and joins the
// loader before anything it uses is freed.
#pragma once

#include <QPointer>
#include <QTableView>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/dialog.h"
#include "kit/window_sizer.h"
#include "windows/property_rows.h"

class SettingsFile;

namespace quorvel {
class TagReader;
}

namespace windows {

// Makes a tag reader for a file; null when no plugin can read it.
using TagReaderFactory = std::function<quorvel::TagReader*(const char* path)>;

struct PropertiesOptions {
    // Null means the plugin host's CreateTagger. Called on the loader thread.
    TagReaderFactory createTagger;
    // The pace: one block shown per tick, a pause after each reader made. Benchmarks
    // shorten them to reach a long list quickly.
    int timerPeriodMs = 50;
    int loaderPauseMs = 10;
};

inline constexpr int kPropertiesTimer = 1500;  // 50 ms: shows the next finished block

class PropertiesModel;

class PropertiesWindow : public kit::Dialog {
    Q_OBJECT
  public:
    PropertiesWindow(SettingsFile& settings, std::vector<std::string> paths,
                     PropertiesOptions options);
    ~PropertiesWindow() override;

    // The Properties command: with `paths` empty nothing happens; when `slot` holds an open
    // window it gets the focus and `paths` are dropped; otherwise a new window owned by
    // `owner` shows them and is kept in `slot`. Returns the window (null when none).
    static PropertiesWindow* Open(QPointer<PropertiesWindow>& slot, QWidget* owner,
                                  SettingsFile& settings, std::vector<std::string> paths,
                                  PropertiesOptions options = {});

    // The list colours from the preferences, 0xRRGGBB: background and text.
    void SetColors(int background, int text);

    // What the list shows, for tests and the benchmark.
    int RowCount() const;
    std::string Cell(int row, int column) const;
    QTableView* list() const { return list_; }
    // True once every file was tried and every finished block is shown.
    bool Idle();

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnSize(kit::SizeKind kind) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void LoaderMain();
    void StopLoader();
    void ShowNextBlock();
    void ShowTitle(const std::string& title);
    void RestoreColumns();
    void SaveState();
    void FitValueColumn();

    SettingsFile& settings_;
    PropertiesOptions options_;
    kit::WindowSizer sizer_;
    QTableView* list_ = nullptr;
    PropertiesModel* model_ = nullptr;
    std::string title_;
    size_t shown_ = 0;  // blocks in the list

    // Guarded by lock_: the paths, the next one to open, how many no plugin read and the
    // finished readers.
    std::mutex lock_;
    std::vector<std::string> paths_;
    size_t nextPath_ = 0;
    size_t passedOver_ = 0;
    std::deque<std::unique_ptr<quorvel::TagReader>> ready_;

    std::condition_variable wake_;  // with lock_: ends the loader's pause at once on close
    std::atomic<bool> stop_{false};
    std::thread loader_;
};

}  // namespace windows
