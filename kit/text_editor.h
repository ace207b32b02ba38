// A read-only text view in the manner of a terminal editor: a fixed-pitch font, a cursor
// moved by keys, a selection, and a bottom line that shows the position, messages and the
// search prompt. Keys arrive as editor key codes through OnKey, so a subclass decides which
// of them reach the editor.
//
// Keys of the normal state: the cursor keys, Page Up/Down and Home/End move the cursor
// (with Shift they extend the selection, with Ctrl Home and End go to the ends of the
// text); Ctrl+F asks for a text and finds it (ignoring case, wrapping at the end); Ctrl+G
// finds the next match and Ctrl+P the previous one; Ctrl+O asks for a line number and goes
// there; Ctrl+C copies the selection to the clipboard. In the prompt state Enter runs the
// prompt, Escape leaves it, Backspace deletes and characters are typed into it.
//
// Threads: the user-interface thread only. LoadFileAsync reads and splits the file on a
// thread of its own; RunUpdate, called by the owner's timer, takes the result over.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text_file.h"

class QKeyEvent;

namespace kit {

// Key codes of the editor. Characters come by their code (Ctrl+letter gives 1 to 26,
// Backspace 8, Tab 9, Enter 13, Escape 27); other keys from 4096 on.
enum EditorKeyCode : int {
    kEditorKeyUp = 4096,
    kEditorKeyDown = 4097,
    kEditorKeyLeft = 4098,
    kEditorKeyRight = 4099,
    kEditorKeyPageUp = 4100,
    kEditorKeyPageDown = 4101,
    kEditorKeyHome = 4102,
    kEditorKeyEnd = 4103,
    kEditorKeyInsert = 4104,
    kEditorKeyDelete = 4105,
    kEditorKeyF1 = 4106,  // to F12 = 4117
    kEditorKeyF12 = 4117,
    // Characters from U+1000 on, whose codes would meet the keys above, come as this base
    // plus the character.
    kEditorWideCharBase = 0x200000,
};

// The editor key code of a key event; 0 for keys that have none (a modifier key alone).
int EditorKeyCodeOf(const QKeyEvent& event);

// The lines of a text: split at "\n" (a "\r" before it is dropped), tabs expanded to
// stops of 8 columns, invalid UTF-8 shown as U+FFFD.
struct TextLines {
    std::vector<QString> lines;
    int widestLine = 0;  // in columns
};
TextLines SplitTextLines(std::string_view utf8);

class TextEditor : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TextEditor(QWidget* parent = nullptr);
    ~TextEditor() override;

    // Replaces the text; the cursor goes to the start.
    void SetText(std::string_view utf8);
    // Reads `path` on a background thread; the text replaces the current one at the first
    // RunUpdate after the read is over. A file that cannot be read gives an empty text.
    void LoadFileAsync(const std::string& path);
    bool IsLoading() const { return pending_ != nullptr; }
    // Periodic work, called by the owner's timer: takes over a finished load.
    void RunUpdate();
    // Frees the text and what the editor keeps about it (selection, search, prompt).
    void Clear();
    void MoveCursorToStart();

    // Handles one key code: in the prompt state the prompt takes it, otherwise OnKey.
    void Key(int code, bool ctrlDown);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    QString lineText(int line) const;
    int cursorLine() const { return cursor_.line; }
    int cursorColumn() const { return cursor_.column; }
    int topLine() const;
    int leftColumn() const;
    // Whole text lines the view shows at once (the bottom line excluded).
    int visibleLines() const;
    bool inPrompt() const { return prompt_ != Prompt::None; }
    QString promptText() const { return promptText_; }
    // What the bottom line shows outside the prompt.
    QString statusText() const;
    QString selectedText() const;

  protected:
    // What a key does in the normal state; a subclass filters the codes and passes the
    // ones it keeps on to this.
    virtual void OnKey(int code, bool ctrlDown);

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    struct Pos {
        int line = 0;
        int column = 0;
        bool operator==(const Pos&) const = default;
        auto operator<=>(const Pos&) const = default;
    };
    enum class Prompt { None, Find, GoToLine };

    void TakeLines(TextLines text);
    void MoveCursor(Pos to, bool extendSelection);
    Pos Clamped(Pos pos) const;
    void EnsureCursorVisible();
    void UpdateScrollRanges();
    void StartPrompt(Prompt kind, QString initial);
    void PromptKey(int code);
    void RunPrompt();
    // Selects the next (or previous) match of `search_` after (or before) the cursor;
    // false when the text holds none.
    bool Find(bool forward);
    Pos PosAt(QPoint viewportPoint) const;
    int lineHeight() const;
    int charWidth() const;
    int visibleColumns() const;

    std::vector<QString> lines_;
    int widestLine_ = 0;
    Pos cursor_;
    Pos anchor_;              // the other end of the selection; equal to the cursor when none
    bool shiftDown_ = false;  // Shift was held with the key being handled
    Prompt prompt_ = Prompt::None;
    QString promptText_;
    QString search_;   // the last text searched for
    QString message_;  // shown on the bottom line until the next key
    std::unique_ptr<BackgroundWork<TextLines>> pending_;
};

}  // namespace kit
