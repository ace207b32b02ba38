// The exact-volume dialog: a small box at the mouse pointer into which the user types the
// volume in decibels. Enter sets a valid volume and closes the box; a text that is no
// number, or a number outside -150..0, leaves the box open with the text for correction.
// Escape closes it.
//
// Threads: the user-interface thread only.
#pragma once

#include <optional>
#include <string_view>

#include "windows/secondary_window.h"

class QLineEdit;

namespace playback {
class Player;
}

namespace windows {

// The longest text read from the box, in bytes.
inline constexpr size_t kExactVolumeTextLimit = 2047;

// The volume a typed text asks for, or nothing when the text is no volume. Spaces around
// the number are dropped; the number is an optional "-", digits and at most one "." with at
// least one digit; it must lie within -150..0 (a value within a relative double epsilon of
// -150 counts as -150).
std::optional<double> ParseExactVolume(std::string_view text);

class ExactVolumeDialog : public SecondaryWindow {
    Q_OBJECT
  public:
    // `player` must outlive the dialog.
    ExactVolumeDialog(QPointer<QWidget>& slot, playback::Player& player);

    // Opens the dialog (template 157) owned by `owner` at the mouse pointer, or focuses
    // the open one.
    static void Open(QPointer<QWidget>& slot, QWidget* owner, playback::Player& player);

    QLineEdit* edit() const;

  protected:
    bool OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id) override;

  private:
    playback::Player& player_;
};

}  // namespace windows
