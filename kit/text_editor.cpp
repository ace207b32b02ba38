/*
 * Key events become editor key codes through EditorKeyCodeOf; keyPressEvent records Shift and
 * hands the code to Key, which routes it to PromptKey while a prompt is open and to the virtual
 * OnKey otherwise. The text lives in lines_ with tabs already expanded, and is replaced only
 * through TakeLines, reached from SetText, Clear and RunUpdate when a BackgroundWork load has
 * finished. The scroll bars count lines and columns, not pixels, so topLine and leftColumn are
 * their values and paintEvent draws from them. cursor_ and anchor_ bound the selection; keys, the
 * mouse and Find move them, and MoveCursor clamps every position into the text.
 */
#include "kit/text_editor.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>

namespace kit {

namespace {

constexpr int kTabStop = 8;

// Each tab pads to the next multiple of kTabStop, counted in the expanded output: in "ab\tc" the
// tab becomes 6 spaces, so c lands on column 8. A line without tabs is returned unchanged.
QString ExpandTabs(QString line) {
    if (!line.contains(QLatin1Char('\t'))) return line;
    QString out;
    out.reserve(line.size() + kTabStop);
    for (QChar c : line) {
        if (c == QLatin1Char('\t')) {
            out.append(QString(kTabStop - out.size() % kTabStop, QLatin1Char(' ')));
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

int EditorKeyCodeOf(const QKeyEvent& event) {
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const int key = event.key();
    // Special keys are matched by their Qt key before any text is looked at; F1 to F12 map in
    // order, so F5 gives kEditorKeyF1 + 4 = 4110.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kEditorKeyF1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Up:
            return kEditorKeyUp;
        case Qt::Key_Down:
            return kEditorKeyDown;
        case Qt::Key_Left:
            return kEditorKeyLeft;
        case Qt::Key_Right:
            return kEditorKeyRight;
        case Qt::Key_PageUp:
            return kEditorKeyPageUp;
        case Qt::Key_PageDown:
            return kEditorKeyPageDown;
        case Qt::Key_Home:
            return kEditorKeyHome;
        case Qt::Key_End:
            return kEditorKeyEnd;
        case Qt::Key_Insert:
            return kEditorKeyInsert;
        case Qt::Key_Delete:
            return kEditorKeyDelete;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        default:
            break;
    }
    // Ctrl with a letter gives its control character, whatever the text of the event.
    if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    // Otherwise the first code point of the event's text decides; control characters and DEL give
    // 0, so keyPressEvent passes the event on to the base class.
    const QString text = event.text();
    if (text.isEmpty()) return 0;
    const char32_t c = text.toUcs4().value(0);
    if (c < 32 || c == 127) return 0;
    // Code points below 4096 pass unchanged; higher ones are lifted by kEditorWideCharBase so they
    // cannot collide with the key codes, e.g. 5000 becomes 0x200000 + 5000.
    return c < kEditorKeyUp ? static_cast<int>(c) : kEditorWideCharBase + static_cast<int>(c);
}

// Every "\n" ends a line, so a text yields one line more than it has newlines and an empty text
// yields one empty line: "a\r\nb\n" gives "a", "b" and an empty last line. widestLine counts
// columns after tab expansion.
TextLines SplitTextLines(std::string_view utf8) {
    TextLines out;
    size_t begin = 0;
    while (begin <= utf8.size()) {
        size_t end = utf8.find('\n', begin);
        const bool last = end == std::string_view::npos;
        if (last) end = utf8.size();
        size_t stop = end;
        if (stop > begin && utf8[stop - 1] == '\r') --stop;
        QString line = ExpandTabs(QString::fromUtf8(utf8.data() + begin, stop - begin));
        out.widestLine = std::max(out.widestLine, static_cast<int>(line.size()));
        out.lines.push_back(std::move(line));
        if (last) break;
        begin = end + 1;
    }
    return out;
}

TextEditor::TextEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // lines_ always holds at least one line, so Clamped can index lines_[pos.line] after clamping
    // the line to lineCount() - 1.
    lines_.emplace_back();
    UpdateScrollRanges();
}

TextEditor::~TextEditor() = default;

void TextEditor::SetText(std::string_view utf8) {
    // Dropping pending_ first keeps a load still running from replacing this text at a later
    // RunUpdate; its thread finishes on its own.
    pending_.reset();
    TakeLines(SplitTextLines(utf8));
}

void TextEditor::LoadFileAsync(const std::string& path) {
    // The path is captured by value because the work runs on another thread after this call
    // returns. A failed read leaves the text empty, which splits into one empty line. A new call
    // replaces pending_, so only the latest load is taken over.
    pending_ = std::make_unique<BackgroundWork<TextLines>>([path] {
        std::string text;
        ReadTextFile(path, text);
        return SplitTextLines(text);
    });
}

void TextEditor::RunUpdate() {
    TextLines text;
    // Take succeeds once per load; the finished work object is then dropped, so IsLoading turns
    // false.
    if (pending_ && pending_->Take(text)) {
        pending_.reset();
        TakeLines(std::move(text));
    }
}

// Every change of text passes through here: it restores the non-empty rule for lines_, puts cursor
// and anchor at the start, and recomputes the scroll ranges before setting the bars to 0.
void TextEditor::TakeLines(TextLines text) {
    lines_ = std::move(text.lines);
    if (lines_.empty()) lines_.emplace_back();
    widestLine_ = text.widestLine;
    cursor_ = anchor_ = {};
    UpdateScrollRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void TextEditor::Clear() {
    pending_.reset();
    prompt_ = Prompt::None;
    promptText_.clear();
    search_.clear();
    message_.clear();
    // An empty TextLines leaves lines_ with one empty line, so the view stays usable after Clear.
    TakeLines({});
}

void TextEditor::MoveCursorToStart() {
    MoveCursor({}, false);
}

QString TextEditor::lineText(int line) const {
    // A line outside the text gives an empty string instead of an out-of-range access.
    return line >= 0 && line < lineCount() ? lines_[line] : QString();
}

int TextEditor::topLine() const {
    return verticalScrollBar()->value();
}

int TextEditor::leftColumn() const {
    return horizontalScrollBar()->value();
}

int TextEditor::lineHeight() const {
    // At least 1, so the divisions in visibleLines, visibleColumns and PosAt never divide by zero.
    return std::max(1, fontMetrics().height());
}

int TextEditor::charWidth() const {
    // The width of "M" stands for every character, which holds for the fixed-pitch font set in the
    // constructor.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

int TextEditor::visibleLines() const {
    // One row is kept for the bottom line: a 170-pixel viewport with 17-pixel lines has 10 rows, 9
    // of them for text.
    return std::max(1, viewport()->height() / lineHeight() - 1);
}

int TextEditor::visibleColumns() const {
    return std::max(1, viewport()->width() / charWidth());
}

QString TextEditor::statusText() const {
    if (!message_.isEmpty()) return message_;
    return QStringLiteral("Line %1 of %2, column %3")
        .arg(cursor_.line + 1)
        .arg(lineCount())
        .arg(cursor_.column + 1);
}

QString TextEditor::selectedText() const {
    // Pos compares line first, then column, so min and max give the selection's start and end
    // whichever way it was made; middle lines are joined whole with "\n" and the last is cut at
    // the end column.
    Pos from = std::min(cursor_, anchor_);
    Pos to = std::max(cursor_, anchor_);
    if (from == to) return {};
    if (from.line == to.line) return lines_[from.line].mid(from.column, to.column - from.column);
    QString text = lines_[from.line].mid(from.column);
    for (int line = from.line + 1; line < to.line; ++line) text += QLatin1Char('\n') + lines_[line];
    text += QLatin1Char('\n') + lines_[to.line].left(to.column);
    return text;
}

TextEditor::Pos TextEditor::Clamped(Pos pos) const {
    // The line is clamped first, so the column is clamped against the line it lands on; a column
    // of INT32_MAX therefore means the end of that line, and a column equal to the line length
    // means after its last character.
    pos.line = std::clamp(pos.line, 0, lineCount() - 1);
    pos.column = std::clamp(pos.column, 0, static_cast<int>(lines_[pos.line].size()));
    return pos;
}

void TextEditor::MoveCursor(Pos to, bool extendSelection) {
    cursor_ = Clamped(to);
    // Without extendSelection the anchor follows the cursor, which collapses the selection.
    if (!extendSelection) anchor_ = cursor_;
    EnsureCursorVisible();
    viewport()->update();
}

void TextEditor::EnsureCursorVisible() {
    QScrollBar* v = verticalScrollBar();
    if (cursor_.line < v->value()) v->setValue(cursor_.line);
    if (cursor_.line >= v->value() + visibleLines()) v->setValue(cursor_.line - visibleLines() + 1);
    QScrollBar* h = horizontalScrollBar();
    if (cursor_.column < h->value()) h->setValue(cursor_.column);
    if (cursor_.column >= h->value() + visibleColumns())
        h->setValue(cursor_.column - visibleColumns() + 1);
}

void TextEditor::UpdateScrollRanges() {
    // The range stops where the last line reaches the bottom of the view: 100 lines with 20
    // visible rows give 0 to 80.
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visibleLines()));
    verticalScrollBar()->setPageStep(visibleLines());
    // One column to spare, so that the cursor fits behind the widest line.
    horizontalScrollBar()->setRange(0, std::max(0, widestLine_ + 1 - visibleColumns()));
    horizontalScrollBar()->setPageStep(visibleColumns());
}

void TextEditor::Key(int code, bool ctrlDown) {
    if (inPrompt()) {
        PromptKey(code);
    } else {
        // A message therefore lasts until the next key handled outside a prompt.
        message_.clear();
        OnKey(code, ctrlDown);
    }
    viewport()->update();
}

void TextEditor::OnKey(int code, bool ctrlDown) {
    // Shift comes from shiftDown_, which keyPressEvent sets only around its call to Key, so codes
    // passed to Key from elsewhere never extend the selection.
    const bool shift = shiftDown_;
    const int page = visibleLines();
    switch (code) {
        case kEditorKeyUp:
            return MoveCursor({cursor_.line - 1, cursor_.column}, shift);
        case kEditorKeyDown:
            return MoveCursor({cursor_.line + 1, cursor_.column}, shift);
        case kEditorKeyLeft:
            // Left at the start of a line goes to the end of the previous one, the INT32_MAX
            // column being clamped to that line's length.
            if (cursor_.column == 0 && cursor_.line > 0)
                return MoveCursor({cursor_.line - 1, INT32_MAX}, shift);
            return MoveCursor({cursor_.line, cursor_.column - 1}, shift);
        case kEditorKeyRight:
            // Right at the end of a line goes to the start of the next; on the last line the
            // column + 1 is clamped back to the end.
            if (cursor_.column >= lines_[cursor_.line].size() && cursor_.line + 1 < lineCount())
                return MoveCursor({cursor_.line + 1, 0}, shift);
            return MoveCursor({cursor_.line, cursor_.column + 1}, shift);
        case kEditorKeyPageUp:
            // The page keys scroll the view by a page as well as moving the cursor, so the cursor
            // tends to keep its row on screen.
            verticalScrollBar()->setValue(topLine() - page);
            return MoveCursor({cursor_.line - page, cursor_.column}, shift);
        case kEditorKeyPageDown:
            verticalScrollBar()->setValue(topLine() + page);
            return MoveCursor({cursor_.line + page, cursor_.column}, shift);
        case kEditorKeyHome:
            return MoveCursor(ctrlDown ? Pos{} : Pos{cursor_.line, 0}, shift);
        case kEditorKeyEnd:
            return MoveCursor(ctrlDown ? Pos{INT32_MAX, INT32_MAX} : Pos{cursor_.line, INT32_MAX},
                              shift);
        case 3:  // Ctrl+C
            if (!selectedText().isEmpty()) QGuiApplication::clipboard()->setText(selectedText());
            return;
        case 6:  // Ctrl+F
            return StartPrompt(Prompt::Find, QString());
        case 7:   // Ctrl+G
        case 16:  // Ctrl+P
            // Ctrl+G searches forward and Ctrl+P backward for the last searched text; before any
            // search they open the Find prompt instead.
            if (search_.isEmpty()) return StartPrompt(Prompt::Find, QString());
            if (!Find(code == 7)) message_ = QStringLiteral("Not found: ") + search_;
            return;
        case 15:  // Ctrl+O
            return StartPrompt(Prompt::GoToLine, QString());
        default:
            return;  // the view is read-only: every other key does nothing
    }
}

void TextEditor::StartPrompt(Prompt kind, QString initial) {
    prompt_ = kind;
    promptText_ = std::move(initial);
}

void TextEditor::PromptKey(int code) {
    switch (code) {
        case 27:  // Escape
            prompt_ = Prompt::None;
            return;
        case 13:  // Enter
            return RunPrompt();
        case 8:  // Backspace
            // Backspace on an empty prompt text changes nothing.
            promptText_.chop(1);
            return;
        default:
            // Only printable codes are typed in: 32 to 4095 as they are, and codes above
            // kEditorWideCharBase after subtracting it; key codes such as kEditorKeyUp are
            // ignored.
            if ((code >= 32 && code < kEditorKeyUp) || code > kEditorWideCharBase) {
                const char32_t c = static_cast<char32_t>(
                    code > kEditorWideCharBase ? code - kEditorWideCharBase : code);
                promptText_ += QString::fromUcs4(&c, 1);
            }
            return;
    }
}

void TextEditor::RunPrompt() {
    const Prompt kind = prompt_;
    // The prompt is closed before it runs, so a "Not found" message shows on the status line.
    prompt_ = Prompt::None;
    if (kind == Prompt::GoToLine) {
        bool ok = false;
        const int line = promptText_.trimmed().toInt(&ok);
        // The text must parse as a positive integer; a number past the end is clamped to the last
        // line, and the view scrolls to put that line at the top as far as the range allows.
        if (ok && line > 0) {
            MoveCursor({line - 1, 0}, false);
            verticalScrollBar()->setValue(cursor_.line);
        }
        return;
    }
    // An empty Find prompt keeps the previous search text.
    if (promptText_.isEmpty()) return;
    search_ = promptText_;
    if (!Find(true)) message_ = QStringLiteral("Not found: ") + search_;
}

// Lines are visited cyclically from the selection's start, ignoring case; step n comes back to the
// start line, so matches on the far side of the start column are found after wrapping.
bool TextEditor::Find(bool forward) {
    const int n = lineCount();
    const Pos from = std::min(cursor_, anchor_);
    const auto matchAt = [&](int line, int column) {
        anchor_ = {line, column};
        cursor_ = {line, column + static_cast<int>(search_.size())};
        EnsureCursorVisible();
        return true;
    };
    if (forward) {
        // From just after the start of the current match, so that repeating moves on.
        const int startColumn = from == cursor_ ? from.column : from.column + 1;
        for (int step = 0; step <= n; ++step) {
            const int line = (from.line + step) % n;
            const int column = step == 0 ? startColumn : 0;
            const qsizetype found = lines_[line].indexOf(search_, column, Qt::CaseInsensitive);
            // On the wrapped visit only matches before startColumn count, because later ones were
            // already checked at step 0.
            if (found >= 0 && !(step == n && found >= startColumn)) return matchAt(line, found);
        }
        return false;
    }
    for (int step = 0; step <= n; ++step) {
        const int line = ((from.line - step) % n + n) % n;
        qsizetype found;
        if (step == 0) {
            // On the start line only matches beginning before the current one count, searched
            // backward from from.column - 1; at column 0 there are none.
            found = from.column > 0
                        ? lines_[line].lastIndexOf(search_, from.column - 1, Qt::CaseInsensitive)
                        : -1;
        } else {
            found = lines_[line].lastIndexOf(search_, -1, Qt::CaseInsensitive);
        }
        // On the wrapped visit only matches at or after from.column count, the earlier ones having
        // been checked at step 0.
        if (found >= 0 && !(step == n && found < from.column)) return matchAt(line, found);
    }
    return false;
}

TextEditor::Pos TextEditor::PosAt(QPoint point) const {
    // Half a character width is added so a click on a character's right half puts the cursor after
    // it: with 8-pixel characters, x = 13 gives column (13 + 4) / 8 = 2.
    return Clamped({topLine() + point.y() / lineHeight(),
                    leftColumn() + (point.x() + charWidth() / 2) / charWidth()});
}

void TextEditor::keyPressEvent(QKeyEvent* event) {
    const int code = EditorKeyCodeOf(*event);
    // Events without an editor code go to the base class, which handles them as a scroll area
    // does.
    if (code == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    shiftDown_ = event->modifiers() & Qt::ShiftModifier;
    Key(code, event->modifiers() & Qt::ControlModifier);
    shiftDown_ = false;
}

void TextEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // Shift+click extends the selection from the anchor; any other left click places the cursor
    // and collapses the selection.
    MoveCursor(PosAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TextEditor::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the left button held extends the selection from where the press left the
    // anchor.
    if (event->buttons() & Qt::LeftButton) MoveCursor(PosAt(event->position().toPoint()), true);
}

void TextEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Visible rows and columns depend on the viewport's size, so the ranges are recomputed after
    // the base class has resized it.
    UpdateScrollRanges();
}

void TextEditor::scrollContentsBy(int, int) {
    // The text is drawn from the scroll bar values on each paint, so a scroll needs only a
    // repaint.
    viewport()->update();
}

void TextEditor::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.base());
    painter.setFont(font());
    const int height = lineHeight();
    const int width = charWidth();
    const int ascent = fontMetrics().ascent();
    const int left = leftColumn();
    // One column more than fits whole, so a partly visible character at the right edge is still
    // drawn.
    const int columns = visibleColumns() + 1;
    const Pos from = std::min(cursor_, anchor_);
    const Pos to = std::max(cursor_, anchor_);
    const int rows = visibleLines();
    for (int row = 0; row < rows; ++row) {
        const int line = topLine() + row;
        if (line >= lineCount()) break;
        const int y = row * height;
        // Only the visible part of a line is touched, however long the line is.
        if (from.line <= line && line <= to.line && from != to) {
            int begin = line == from.line ? from.column : 0;
            // A selection that continues past this line covers one extra column after the line's
            // end, marking the selected line break.
            int end = line == to.line ? to.column : static_cast<int>(lines_[line].size()) + 1;
            // Both ends are shifted into view columns and clipped to the drawn width; an empty
            // result draws no highlight.
            begin = std::max(begin - left, 0);
            end = std::min(end - left, columns);
            if (end > begin)
                painter.fillRect(begin * width, y, (end - begin) * width, height,
                                 colours.highlight());
        }
        painter.setPen(colours.text().color());
        painter.drawText(0, y + ascent, lines_[line].mid(left, columns));
    }
    // The cursor, while it is in view.
    const int cursorRow = cursor_.line - topLine();
    // The cursor is a 2-pixel bar, drawn only while the widget has focus and no prompt is open.
    if (hasFocus() && !inPrompt() && cursorRow >= 0 && cursorRow < rows && cursor_.column >= left)
        painter.fillRect((cursor_.column - left) * width, cursorRow * height, 2, height,
                         colours.text());
    // The bottom line: the prompt or the status.
    const int bottom = rows * height;
    // The bottom line sits below the last text row in inverted colours: the text colour as
    // background and the base colour as pen.
    painter.fillRect(0, bottom, viewport()->width(), height, colours.text());
    painter.setPen(colours.base().color());
    QString bottomText;
    // The trailing "_" marks the typing position in the prompt.
    if (prompt_ == Prompt::Find)
        bottomText = QStringLiteral("Find: ") + promptText_ + QLatin1Char('_');
    else if (prompt_ == Prompt::GoToLine)
        bottomText = QStringLiteral("Go to line: ") + promptText_ + QLatin1Char('_');
    else
        bottomText = statusText();
    painter.drawText(2, bottom + ascent, bottomText);
}

}  // namespace kit
