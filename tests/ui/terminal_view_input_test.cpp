// Keys, the view's own shortcuts, paste, drop, input-method text and the find bar's routing,
// against a view whose console is a byte collector.
#include "terminal_view_test_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>

#include "terminal/view/find_bar.h"

namespace korvix::uitest {
namespace {

using Mods = Qt::KeyboardModifiers;

// One key press and the exact bytes the view must send for it; an empty bytes means the key sends
// nothing.
struct KeyCase {
    const char* name;
    int key;
    Mods mods;
    const char* text;
    const char* setup;  // output fed first (modes)
    std::string bytes;
};

// Lets gtest print a failing case by its name instead of dumping its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ViewTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, SendsTheBytes) {
    const KeyCase& c = GetParam();
    // Modes such as application cursor keys (ESC [ ? 1 h in up-app) are set by feeding output
    // first, and take() then drops anything already sent, so only the key's own bytes are
    // compared.
    feed(c.setup);
    take();
    key(c.key, c.mods, QString::fromUtf8(c.text));
    EXPECT_EQ(take(), c.bytes) << c.name;
}

// Modifier parameters follow the xterm sum of 1, plus shift 1, alt 2 and ctrl 4: shift-up gives 2
// and ctrl-shift-alt-delete gives 8. Without option_as_meta, Alt+x sends plain x, and Ctrl+1 sends
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(KeyCase{"shift-up", Qt::Key_Up, Qt::ShiftModifier, "", "", "\x1b[1;2A"},
                      KeyCase{"up-app", Qt::Key_Up, Qt::NoModifier, "", "\x1b[?1h", "\x1bOA"},
                      KeyCase{"ctrl-shift-alt-delete", Qt::Key_Delete,
                              Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "", "", "\x1b[3;8~"},
                      KeyCase{"backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", "", "\x1b[Z"},
                      KeyCase{"tab", Qt::Key_Tab, Qt::NoModifier, "\t", "", "\t"},
                      KeyCase{"enter", Qt::Key_Return, Qt::NoModifier, "\r", "", "\r"},
                      KeyCase{"ctrl-c", Qt::Key_C, Qt::ControlModifier, "\x03", "", "\x03"},
                      KeyCase{"ctrl-alt-c", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, "\x03", "", "\x03"},
                      KeyCase{"ctrl-space", Qt::Key_Space, Qt::ControlModifier, " ", "", std::string(1, '\0')},
                      KeyCase{"typed", Qt::Key_A, Qt::NoModifier, "a", "", "a"},
                      KeyCase{"typed-unicode", Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", "", "\xc3\xa9"},
                      KeyCase{"alt-x-text", Qt::Key_X, Qt::AltModifier, "x", "", "x"},
                      KeyCase{"ctrl-1", Qt::Key_1, Qt::ControlModifier, "1", "", ""}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so shift-up becomes
        // shift_up.
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST_F(ViewTest, OptionAsMetaAndUnusedKeys) {
    // With option_as_meta, Alt prefixes the typed text with ESC, unlike the alt-x-text case in the
    // table.
    config.option_as_meta = true;
    view->apply_config(config);
    key(Qt::Key_X, Qt::AltModifier, "x");
    EXPECT_EQ(take(), "\x1bx");
    // A key that sends nothing is left to the window's other handlers.
    EXPECT_FALSE(key(Qt::Key_1, Qt::ControlModifier, "1"));
    // Left sends an arrow sequence, so the key counts as handled.
    EXPECT_TRUE(key(Qt::Key_Left));
}

// These Ctrl+Shift and Ctrl+Alt combinations belong to the program around the view, so the view
// must leave them unclaimed.
TEST_F(ViewTest, ProgramBindingsAreNeverClaimed) {
    for (auto [k, mods] : std::vector<std::pair<int, Mods>>{{Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier}})
        EXPECT_FALSE(override_accepted(k, mods)) << k;
    // Keys the terminal takes are claimed, so no shortcut or menu mnemonic steals them.
    EXPECT_TRUE(override_accepted(Qt::Key_C, Qt::ControlModifier, "\x03"));
    // Ctrl+Shift+F sends nothing to the shell yet is claimed, because it opens the view's own find
    // bar (see FindBarTakesTypingWhileOpen).
    EXPECT_TRUE(override_accepted(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(override_accepted(Qt::Key_X, Qt::AltModifier, "x"));
}

TEST_F(ViewTest, TypingReturnsTheDisplayToTheBottom) {
    // Sixty lines overflow the screen, so there is history to scroll into; an offset of 10 puts
    // the display ten rows up.
    for (int i = 0; i < 60; ++i) feed("line\r\n");
    view->core().scroll_display(10);
    key(Qt::Key_A, Qt::NoModifier, "a");
    // The emulator's state is read under the core's mutex.
    std::lock_guard lock(view->core().mutex());
    EXPECT_EQ(view->core().term().display_offset(), 0u);
}

TEST_F(ViewTest, PasteFoldsLineEndsAndBracketsWhenAsked) {
    // CRLF and a bare LF both become CR, as Enter would send, so a\r\nb\nc goes out as a\rb\rc.
    view->paste_text("a\r\nb\nc");
    EXPECT_EQ(take(), "a\rb\rc");
    // After ESC [ ? 2004 h the paste is wrapped in ESC [ 200 ~ and ESC [ 201 ~. An end marker
    // inside the text is removed so the paste cannot close early: x, marker, y, LF goes out as xy
    // and CR between the brackets.
    feed("\x1b[?2004h");
    view->paste_text("x\x1b[201~y\n");
    EXPECT_EQ(take(), "\x1b[200~xy\r\x1b[201~");
    QGuiApplication::clipboard()->setText("from clip");
    // Ctrl+Shift+V pastes the clipboard through the same path, so it is bracketed too.
    key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(take(), "\x1b[200~from clip\x1b[201~");
    // An empty paste sends nothing, not even an empty bracket pair.
    view->paste_text("");
    EXPECT_EQ(take(), "");
}

TEST_F(ViewTest, DroppedFilesAreTypedQuotedForTheShell) {
    // Quoting is done for the shell set here: a path with a space is single-quoted, and a plain
    // one is left bare.
    view->set_shell_program("/bin/bash");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt"),
                  QUrl("https://example.com/not-a-file")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    // The drag must be accepted on enter, or Qt never delivers the drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &drop);
    // Each local path is followed by a space; the https URL is not a local file and is skipped.
    EXPECT_EQ(take(), "'/tmp/a b.txt' /tmp/c.txt ");
    // One bracketed paste for the whole drop when the shell asked for it.
    feed("\x1b[?2004h");
    // Inside the quotes the ; and ~ stay literal, so the name is typed as one word.
    view->on_file_drop({"/x;rm -rf ~"});
    EXPECT_EQ(take(), "\x1b[200~'/x;rm -rf ~' \x1b[201~");
}

TEST_F(ViewTest, InputMethodCompositionIsShownThenCommittedOnce) {
    feed("abc");
    // Composition without a commit is only shown as marked text, and nothing is sent.
    QInputMethodEvent compose("\xe3\x81\xab", {});
    QApplication::sendEvent(view.get(), &compose);
    EXPECT_EQ(view->marked_text(), QString::fromUtf8("\xe3\x81\xab"));
    EXPECT_EQ(take(), "");
    paint();

    QInputMethodEvent commit;
    // The commit ends with LF, which goes out as CR, as it does in a paste.
    commit.setCommitString(QString::fromUtf8("\xe6\x97\xa5\n"));
    QApplication::sendEvent(view.get(), &commit);
    EXPECT_TRUE(view->marked_text().isEmpty());
    EXPECT_EQ(take(), "\xe6\x97\xa5\r");  // never bracketed, LF sent as Enter

    // The candidate window sits at the cursor cell.
    const QRect r = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const TerminalGeometry g = view->geometry_snapshot();
    // After abc the cursor sits in column 3 of row 0, so the rectangle starts three cell widths
    // into the grid; one pixel of slack allows for rounding.
    EXPECT_NEAR(r.x(), g.grid_x + 3 * g.cell_width, 1.0);
    EXPECT_NEAR(r.y(), g.grid_y, 1.0);
    EXPECT_TRUE(view->inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
    EXPECT_TRUE(view->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(ViewTest, FindBarTakesTypingWhileOpen) {
    feed("alpha beta\r\nAlpha gamma\r\nalpha\r\n");
    take();
    // While the find bar is open, printable keys edit its query instead of reaching the shell.
    key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(view->find_open());
    for (QChar c : QString("alpha")) key(Qt::Key_A, Qt::NoModifier, QString(c));
    EXPECT_EQ(take(), "");  // nothing reaches the shell
    EXPECT_EQ(view->find_bar()->query(), "alpha");
    // Smart case: an all lower-case query ignores case, so Alpha matches too, three matches in
    // all.
    EXPECT_EQ(view->find_bar()->matches()->size(), 3u);  // smart case: all lower case
    const auto first = view->find_bar()->current();
    // Return steps to the next match and Shift+Return steps back, so the two steps end on the
    // first match again.
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_NE(view->find_bar()->current(), first);
    key(Qt::Key_Return, Qt::ShiftModifier, "\r");
    EXPECT_EQ(view->find_bar()->current(), first);
    // Ctrl+A is swallowed; Backspace edits the query.
    EXPECT_TRUE(key(Qt::Key_A, Qt::ControlModifier, "\x01"));
    EXPECT_EQ(take(), "");
    key(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(view->find_bar()->query(), "alph");
    // Escape closes the bar, and keys go to the shell again.
    key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(view->find_open());
    EXPECT_EQ(view->find_bar()->query(), "alph");  // kept for the next opening
    key(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(take(), "a");
}

}  // namespace
}  // namespace korvix::uitest
