// The settings pages of the ALSA and PulseAudio outputs: they list the devices (and ALSA's
// buffer and period) and store the choice in the settings file at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QWidget>
#include <memory>

#include "plugin_environment.h"
#include "plugin_host/plugin_host.h"

namespace {

using playback_integration::PluginEnvironment;

// Builds one QApplication for the whole process on first use, since widgets need one to exist;
// argc and argv are static because QApplication keeps referring to them while it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "playback_integration_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(OutputSettingsPage, AlsaPageListsDefaultFirstAndStoresChoice) {
    App();
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    // Stores "default" so the page should select its first entry.
    env.settings().WriteString("alsa", "device", "default");
    QWidget parent;
    std::unique_ptr<quorvel::SettingsPage> page(host::CreateAudioPropertiesPage("ALSA"));
    ASSERT_NE(page, nullptr);
    page->create(&parent, 10, 20);
    // Widgets are found by object name, so the page must name its device list "device".
    auto* list = parent.findChild<QComboBox*>("device");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->itemData(0).toString(), "default");
    EXPECT_EQ(list->currentIndex(), 0);

    // findData matches the stored device id, not the shown text, and gives -1 when no such entry
    // exists.
    const int null = list->findData("null");
    if (null < 0) GTEST_SKIP() << "ALSA lists no \"null\" device here";
    // Changing the selection alone writes the setting; no separate apply step is called.
    list->setCurrentIndex(null);
    EXPECT_EQ(env.settings().ReadString("alsa", "device", ""), "null");
    // Destroying the page must take its widgets out of the parent it was created in.
    page.reset();
    EXPECT_EQ(parent.findChild<QComboBox*>("device"), nullptr) << "the page removes its widgets";
}

TEST(OutputSettingsPage, AlsaPageShowsBufferAndPeriodAndStoresThem) {
    App();
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    // A stored period out of range shows the default, as the output reads it.
    env.settings().WriteString("alsa", "buffer_ms", "250");
    // 100000 is outside the accepted range, so the spin box must show 100 instead.
    env.settings().WriteString("alsa", "period_ms", "100000");
    QWidget parent;
    std::unique_ptr<quorvel::SettingsPage> page(host::CreateAudioPropertiesPage("ALSA"));
    ASSERT_NE(page, nullptr);
    page->create(&parent, 0, 0);
    auto* buffer = parent.findChild<QSpinBox*>("buffer_ms");
    auto* period = parent.findChild<QSpinBox*>("period_ms");
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(buffer->value(), 250);
    EXPECT_EQ(period->value(), 100);

    // Each setValue is written to the settings file at once.
    buffer->setValue(600);
    period->setValue(150);
    EXPECT_EQ(env.settings().ReadString("alsa", "buffer_ms", ""), "600");
    EXPECT_EQ(env.settings().ReadString("alsa", "period_ms", ""), "150");
    // The settings file is shared by every test through PluginEnvironment, so the values are
    // emptied for the tests that follow.
    env.settings().WriteString("alsa", "buffer_ms", "");
    env.settings().WriteString("alsa", "period_ms", "");
}

TEST(OutputSettingsPage, PulsePageKeepsStoredSinkSelectableWhenAbsent) {
    App();
    PluginEnvironment& env = PluginEnvironment::Get();
    ASSERT_TRUE(env.loaded());
    // A sink the server does not list must still be shown and selected, so opening the page does
    // not lose the stored choice.
    env.settings().WriteString("pulse", "sink", "gone_sink");
    QWidget parent;
    std::unique_ptr<quorvel::SettingsPage> page(host::CreateAudioPropertiesPage("PulseAudio"));
    ASSERT_NE(page, nullptr);
    page->create(&parent, 0, 0);
    auto* list = parent.findChild<QComboBox*>("device");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemData(0).toString(), "") << "the server's default sink comes first";
    EXPECT_EQ(list->itemData(list->currentIndex()).toString(), "gone_sink");

    list->setCurrentIndex(0);
    // The fallback "x" tells a stored empty string apart from a missing key.
    EXPECT_EQ(env.settings().ReadString("pulse", "sink", "x"), "");
}

}  // namespace
