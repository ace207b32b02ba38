// The outputs' preferences pages: shown at the place the host asks, filled from the
// settings file, and writing each change back without disturbing other lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <memory>

#include "audio_fixtures.h"
#include "plugin_harness.h"
#include "text_files.h"

namespace wavefile_test {
namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;

// Creates one QApplication for the process on the first call, because widgets can only be made
// once it exists; argc and argv are static since QApplication keeps a reference to argc for its
// lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "wavefile_integration_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class SettingsPageTest : public testing::Test {
  protected:
    void SetUp() override {
        App();
        // Each test gets a fresh temporary folder, passed with the trailing slash Use expects, and
        // its own settings file.
        PluginHarness::Use(dir_.path() + "/", ini_);
    }
    quorvel::fixtures::TempDir dir_;
    // This is initialized after dir_ because members are initialized in declaration order; putting
    // ini_ first would call file() on an unconstructed TempDir.
    std::string ini_ = dir_.file("quorvel.ini");
};

TEST_F(SettingsPageTest, WaveFilePageShowsSettingsAndWritesChangesKeepingOtherLines) {
    WriteText(ini_,
              "; user comment\n[quorvel]\nvolume_db=-3.00\n\n[wavefile]\n"
              "path=/tmp/first.wav\nsample_rate=48000\n\n[preferences]\nlast_page=2\n");
    QWidget parent;
    std::unique_ptr<quorvel::SettingsPage> page(PluginHarness::CreatePage("WaveFile"));
    ASSERT_NE(page, nullptr);
    // The host asks for position 12, 34, and the check below reads it from the path field's parent
    // widget.
    page->create(&parent, 12, 34);

    auto* path = parent.findChild<QLineEdit*>("path");
    auto* rate = parent.findChild<QComboBox*>("sample_rate");
    auto* speed = parent.findChild<QDoubleSpinBox*>("speed");
    ASSERT_TRUE(path && rate && speed);
    EXPECT_EQ(path->parentWidget()->pos(), QPoint(12, 34));
    EXPECT_EQ(path->text(), "/tmp/first.wav");
    EXPECT_EQ(rate->currentData().toInt(), 48000);
    EXPECT_EQ(speed->value(), 1.0);

    rate->setCurrentIndex(rate->findData(96000));
    speed->setValue(20);
    path->setText("/tmp/second.wav");
    // Simulates a user finishing an edit in the line edit; the expected text below holds all three
    // changes, with speed appended after sample_rate and every other section and the leading
    // comment left as they were.
    path->setModified(true);
    emit path->editingFinished();

    EXPECT_EQ(ReadText(ini_),
              "; user comment\n[quorvel]\nvolume_db=-3.00\n\n[wavefile]\n"
              "path=/tmp/second.wav\nsample_rate=96000\nspeed=20\n\n[preferences]\nlast_page=2\n");

    // Destroying the page must also remove its widgets from the parent.
    page.reset();
    EXPECT_EQ(parent.findChild<QLineEdit*>("path"), nullptr);
}

TEST_F(SettingsPageTest, NullPageCreatesItsSectionAndHasNoPath) {
    // The file has no trailing newline and no [null_output] section, so the page must add one
    // after a blank line and end the file with a newline.
    WriteText(ini_, "[quorvel]\nrepeat=1");
    QWidget parent;
    std::unique_ptr<quorvel::SettingsPage> page(PluginHarness::CreatePage("Null"));
    page->create(&parent, 0, 0);
    EXPECT_EQ(parent.findChild<QLineEdit*>("path"), nullptr);
    auto* rate = parent.findChild<QComboBox*>("sample_rate");
    ASSERT_NE(rate, nullptr);
    // 44100 is the rate shown when the section has no sample_rate.
    EXPECT_EQ(rate->currentData().toInt(), 44100);
    rate->setCurrentIndex(rate->findData(22050));
    EXPECT_EQ(ReadText(ini_), "[quorvel]\nrepeat=1\n\n[null_output]\nsample_rate=22050\n");
}

}  // namespace
}  // namespace wavefile_test
