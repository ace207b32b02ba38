// What the window tests share: a Qt application, scripted UI services, a private settings
// file, counted tag readers and the real tags plugin's picture readers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "resources/program_resources.h"
#include "settings/settings_file.h"
#include "tests/unit/playlist/fake_tags.h"
#include "windows/artwork_lookup.h"
#include "windows_fixture.h"

namespace track_windows_test {

namespace fx = quorvel::fixtures;

using windows_test::EnsureApp;

// Serves events until `done` holds; false if it never did (a guard against hangs only).
inline bool ServeUntil(const std::function<bool()>& done, int limitMs = 30000) {
    return windows_test::ServeUntil(done, limitMs);
}

// Serves events for about `ms` milliseconds.
inline void Serve(int ms) {
    QElapsedTimer clock;
    clock.start();
    ServeUntil([&] { return clock.elapsed() >= ms; });
}

// A scripted tag reader that counts the live ones.
class CountedTags : public playlist::testing::FakeTags {
  public:
    explicit CountedTags(playlist::testing::FakeTagValues v) : FakeTags(std::move(v)) { ++live; }
    ~CountedTags() override { --live; }
    static inline std::atomic<int> live{0};
};

// The real tags plugin's "apic" and "tagger" factories.
windows::PictureReaderFactory RealPictureReaders();
std::function<quorvel::TagReader*(const char*)> RealTagReaders();
// A FLAC tone with `picture` embedded as its front cover, declared as `mime`.
bool WriteFlacWithPicture(const std::string& path, const std::vector<uint8_t>& picture,
                          const std::string& mime = "image/jpeg");

class TrackWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        kit::SetUi(&ui_);
        settings_ = std::make_unique<SettingsFile>(dir_.file("quorvel.ini"));
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kit::SetUi(nullptr);
    }

    kit::RecordingUiServices ui_;
    fx::TempDir dir_;
    std::unique_ptr<SettingsFile> settings_;
};

}  // namespace track_windows_test
