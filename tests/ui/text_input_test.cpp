/*
 * Tests a theme-styled text field by sending it real Qt key, mouse, focus and input-method events
 * inside a shown window. Each test builds a Host window through make or adopt, with the field
 * above a second focusable widget. Every text_event is recorded as a string through describe, and
 * take() drains that record. Host keeps the keys and mouse presses the field passes on, so tests
 * can check what reaches the parent. SetUp installs the dark theme and stops the caret blinking.
 * Pixel checks compare grabbed colours with theme colours, blended by over and matched by near.
 */
#include "ui/kit/text_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {
namespace {

using Kind = TextInputEvent::Kind;

// Turns an event into "Kind:text", with no text for Cancel and Tab, so a whole sequence can be
// compared as one vector. The final "?" is reached only for a kind outside the five listed; the
// test at 400 also uses this to label a failing kind.
std::string describe(const TextInputEvent& e) {
    switch (e.kind) {
        case Kind::Submit: return "Submit:" + e.text;
        case Kind::Cancel: return "Cancel";
        case Kind::Changed: return "Changed:" + e.text;
        case Kind::Tab: return "Tab";
        case Kind::Blurred: return "Blurred:" + e.text;
    }
    // Reached only when the switch returns nothing, which means a kind value outside the listed
    // enumerators.
    return "?";
}

// A window that records the keys (modifier presses aside) and presses its children leave to it.
class Host : public QWidget {
public:
    // Key codes in arrival order, with modifier-only presses left out, so Ctrl+B is recorded as
    // just Qt::Key_B.
    std::vector<int> keys;
    // Counts mouse presses that reach the window; 428 expects a click on the field to land here as
    // well.
    int presses = 0;

protected:
    // Returns early for bare modifier keys, because QTest sends the modifier's own press before a
    // modified key and the field may pass that press up to its parent, which would pad the list.
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta: return;
            default: keys.push_back(e->key());
        }
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Blends fg over the opaque colour b, channel by channel, using fg's alpha and ignoring b's. For
// example, alpha 0.3 with fg red 200 and b red 100 gives lround(200*0.3 + 100*0.7) = 130. The
// result is opaque.
QColor over(Hsla fg, const QColor& b) {
    const QColor f = to_qcolor(fg);
    const double a = f.alphaF();
    auto ch = [a](int x, int y) { return static_cast<int>(std::lround(x * a + y * (1.0 - a))); };
    return QColor(ch(f.red(), b.red()), ch(f.green(), b.green()), ch(f.blue(), b.blue()));
}

// Compares the three colour channels within tol and ignores alpha; the default of 3 absorbs
// rounding from blending and antialiasing.
bool near(const QColor& got, const QColor& want, int tol = 3) {
    return std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
           std::abs(got.blue() - want.blue()) <= tol;
}

// One window holding the field under test above a second focusable widget.
class TextInputTest : public ::testing::Test {
protected:
    // Installs the theme on every run because the fixture-free test at 661 installs the light
    // theme, and the pixel tests expect dark colours.
    void SetUp() override {
        install_theme(Theme::dark());
        // A steady caret, so that pictures do not depend on the blink phase.
        flash_time = QGuiApplication::styleHints()->cursorFlashTime();
        // Style hints apply to the whole application, so the old value is kept in flash_time and
        // restored in TearDown.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        // The clipboard is shared across the process; clearing it keeps text left by one test from
        // reaching another's paste.
        QGuiApplication::clipboard()->clear();
    }
    // Destroying the windows also destroys field and other, because they live inside host, so both
    // pointers dangle until the next make.
    void TearDown() override {
        host.reset();
        other_window.reset();
        // Flushes objects queued with deleteLater, such as those from the test at 384, so they are
        // destroyed before the next test and not leaked into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QGuiApplication::styleHints()->setCursorFlashTime(flash_time);
    }

    // Passes placeholder second to the TextInput constructor, a different order from make's own
    // arguments. With select_all the field starts with its whole text selected, as 282 and 424
    // rely on.
    TextInput* make(std::string text, bool multi_line = false, bool select_all = false, QString placeholder = {}) {
        return adopt(new TextInput(std::move(text), std::move(placeholder), multi_line, select_all));
    }
    // Replaces any earlier host, which destroys its field, so one test may call make or adopt
    // several times; the new field belongs to the new host through its layout.
    TextInput* adopt(TextInput* f) {
        host = std::make_unique<Host>();
        host->resize(320, 200);
        QFont font = host->font();
        // A fixed 13 px font pins the metrics behind the heights 28 and 82 and the 18 px rows the
        // tests assert.
        font.setPixelSize(13);
        host->setFont(font);
        auto* column = new QVBoxLayout(host.get());
        // The 10 px margin leaves window background around the field, which BorderFollowsTheFocus
        // samples at host pixel (5,5).
        column->setContentsMargins(10, 10, 10, 10);
        field = f;
        column->addWidget(field);
        other = new QWidget;
        other->setObjectName("other");
        // StrongFocus lets other take the focus from setFocus, and it is where the focus goes when
        // a focused field is hidden (376).
        other->setFocusPolicy(Qt::StrongFocus);
        other->setFixedHeight(20);
        column->addWidget(other);
        // The stretch takes the spare height, so the field keeps the height of its own size hint
        // instead of being stretched.
        column->addStretch(1);
        QObject::connect(field, &TextInput::text_event,
                         [this](const TextInputEvent& e) { heard.push_back(describe(e)); });
        host->show();
        // The window must be exposed and active before focus() can succeed, because a widget in an
        // inactive window reports hasFocus() false.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        return field;
    }
    void focus() {
        // OtherFocusReason keeps this distinct from the MouseFocusReason and PopupFocusReason
        // focus changes that the tests send on purpose.
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field->hasFocus());
    }
    // Returns the events heard since the last call and empties the record.
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    // The field's pixel at a point of its own.
    QColor pixel(int x, int y) { return field->grab().toImage().pixelColor(x, y); }

    int flash_time = 0;
    std::unique_ptr<Host> host;
    // A second top-level window, used at 355 to take activation away; the fixture holds it so
    // TearDown destroys it.
    std::unique_ptr<QWidget> other_window;
    TextInput* field = nullptr;
    QWidget* other = nullptr;
    std::vector<std::string> heard;
};

using Events = std::vector<std::string>;

// A key that types text QTest cannot spell (non-ASCII), as a keyboard layout delivers it.
void type_text(QWidget* w, const QString& text) {
    // Key code 0 with only text, so the field must take the typed character from the event's text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

TEST_F(TextInputTest, TypingReportsTheWholeTextAfterEveryEdit) {
    make("");
    focus();
    // Trace: "h", then "hé", then Alt+X adds "x", and Backspace gives "hé". Ctrl+A selects
    // everything without an event, then Delete leaves "". That makes five Changed events.
    QTest::keyClicks(field, "h");
    type_text(field, "\u00E9");
    QTest::keyClick(field, Qt::Key_X, Qt::AltModifier);  // Alt with a letter still types
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(take(), (Events{"Changed:h", "Changed:h\u00E9", "Changed:h\u00E9x", "Changed:h\u00E9", "Changed:"}));
    EXPECT_EQ(field->text(), "");

    // Owners may take the events a turn later.
    std::vector<std::string> queued;
    // The field is the context object and the connection is queued, so delivery waits for the
    // event loop; 276 proves nothing arrives synchronously.
    QObject::connect(
        field, &TextInput::text_event, field, [&queued](const TextInputEvent& e) { queued.push_back(describe(e)); },
        Qt::QueuedConnection);
    QTest::keyClicks(field, "q");
    EXPECT_TRUE(queued.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(queued, (Events{"Changed:q"}));
}

TEST_F(TextInputTest, EnterEscapeAndTabReportAndTabKeepsTheFocus) {
    // With select_all the whole of "name" is selected, but Submit still carries the full text, and
    // keypad Enter submits the same way as Return.
    make("name", false, true);
    focus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    // Escape gives Cancel, and Tab and Backtab both give Tab. Focus stays on the field and the
    // host sees none of these keys, so the field consumes them.
    EXPECT_EQ(take(), (Events{"Submit:name", "Submit:name", "Cancel", "Tab", "Tab"}));
    EXPECT_EQ(host->focusWidget(), field);
    EXPECT_TRUE(host->keys.empty());

    // In a multi-line field the caret starts after "a": Return and Shift+Return each insert a
    // newline, and only Ctrl+Return submits.
    make("a", true);
    focus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(take(), (Events{"Changed:a\n", "Changed:a\n\n", "Submit:a\n\n"}));
}

TEST_F(TextInputTest, KeysTheFieldDoesNotUseReachItsParents) {
    make("ab");
    focus();
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    // A single-line field leaves Up, Down, Ctrl+Tab, F5 and Ctrl+B to its parent, in order, and
    // emits no events for them.
    EXPECT_EQ(host->keys, (std::vector<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab, Qt::Key_F5, Qt::Key_B}));
    EXPECT_TRUE(take().empty());

    make("a\nb", true);
    focus();
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_TRUE(host->keys.empty());
    // In "a\nb" the caret starts at the end, offset 3; Up moves it to row 0, column 1, which is
    // offset 1, and the parent sees no key.
    EXPECT_EQ(field->model().cursor(), 1u);
}

TEST_F(TextInputTest, WindowShortcutsFireExceptForTheFieldsOwnKeys) {
    make("abc");
    int bound = 0, select_all = 0;
    auto* binding = new QAction(host.get());
    binding->setShortcut(QKeySequence("Ctrl+Shift+T"));
    QObject::connect(binding, &QAction::triggered, [&bound] { ++bound; });
    host->addAction(binding);
    // A window shortcut on a key the field uses does not take it away from the field.
    auto* clash = new QAction(host.get());
    clash->setShortcut(QKeySequence("Ctrl+A"));
    QObject::connect(clash, &QAction::triggered, [&select_all] { ++select_all; });
    host->addAction(clash);
    focus();

    // The field does not claim Ctrl+Shift+T in the shortcut round, so the window action fires
    // once.
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bound, 1);
    // The field accepts Ctrl+A in ShortcutOverride, so the clashing action never fires, and the
    // key selects all three characters.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(select_all, 0);
    EXPECT_EQ(field->model().selection(), (text_input::Range{0, 3}));

    // A binding that arrives with printable text (Ctrl+Alt types on some layouts) stays a binding.
    QKeyEvent new_window(QEvent::ShortcutOverride, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, "n");
    // ignore() first, so isAccepted afterwards shows only whether the field claimed the override.
    new_window.ignore();
    QApplication::sendEvent(field, &new_window);
    EXPECT_FALSE(new_window.isAccepted());
    // Ctrl+Alt with a layout's character is AltGr where the platform reports it so (Windows), and
    // the field claims it there; elsewhere Ctrl+Alt is a Ctrl key the field has no use for.
    QKeyEvent altgr(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@");
    altgr.ignore();
    QApplication::sendEvent(field, &altgr);
    // Expected to be accepted only where kPlatformAltGr is AltGrStyle::CtrlAlt.
    EXPECT_EQ(altgr.isAccepted(), kPlatformAltGr == AltGrStyle::CtrlAlt);
}

TEST_F(TextInputTest, LosingTheWindowIsNoBlurButLosingTheFocusIs) {
    make("half typed");
    focus();
    other_window = std::make_unique<QWidget>();
    other_window->resize(100, 100);
    other_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other_window.get()));
    other_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other_window.get()));
    // While another window is active, Qt reports no focus, yet the field's own is_focused stays
    // true and no Blurred is sent.
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(field->is_focused());
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    EXPECT_TRUE(field->hasFocus());

    // A focus-out for a popup, such as an opening menu, gives no Blurred event.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(field, &popup);
    EXPECT_TRUE(take().empty());

    // Moving focus to another widget gives Blurred with the current text, and is_focused turns
    // false.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(take(), (Events{"Blurred:half typed"}));
    EXPECT_FALSE(field->is_focused());
}

TEST_F(TextInputTest, AFocusedFieldThatIsHiddenHandsTheFocusOn) {
    make("x");
    focus();
    // Hiding the focused field makes Qt pass the focus to the next widget in the chain, here
    // other, and the field reports Blurred.
    field->hide();
    EXPECT_EQ(host->focusWidget(), other);
    EXPECT_EQ(take(), (Events{"Blurred:x"}));
}

TEST_F(TextInputTest, ReceiversMayDropTheFieldLaterFromAnyEvent) {
    for (Kind kind : {Kind::Submit, Kind::Cancel, Kind::Changed, Kind::Tab, Kind::Blurred}) {
        // Each pass rebuilds the window, so every kind is tested on a fresh field.
        make("t");
        focus();
        QPointer<TextInput> guard(field);
        // The receiver asks for deletion with deleteLater from inside the field's own signal, for
        // just the kind under test.
        QObject::connect(field, &TextInput::text_event, field, [kind, f = field](const TextInputEvent& e) {
            if (e.kind == kind) f->deleteLater();
        });
        switch (kind) {
            case Kind::Submit: QTest::keyClick(field, Qt::Key_Return); break;
            case Kind::Cancel: QTest::keyClick(field, Qt::Key_Escape); break;
            case Kind::Changed: QTest::keyClicks(field, "u"); break;
            case Kind::Tab: QTest::keyClick(field, Qt::Key_Tab); break;
            case Kind::Blurred: other->setFocus(Qt::MouseFocusReason); break;
        }
        // Runs the queued deletion; the QPointer then turns null if the field was really
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << describe({kind, {}});
    }
}

TEST_F(TextInputTest, ClipboardCutCopyAndPaste) {
    make("hello");
    focus();
    // Two Shift+Left presses from the end select "lo" at offsets 3–5; copying emits no event.
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "lo");
    EXPECT_TRUE(take().empty());
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(take(), (Events{"Changed:hel"}));
    // Pasting "a\r\nb" into a single-line field turns the CR and the LF each into a space, so
    // "hel" becomes "hela  b".
    QGuiApplication::clipboard()->setText("a\r\nb");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(take(), (Events{"Changed:hela  b"}));
    QGuiApplication::clipboard()->clear();
    // Pasting from an empty clipboard changes nothing and emits nothing. host->keys stays empty
    // because the field consumes Ctrl+C, X and V.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(host->keys.empty());
}

TEST_F(TextInputTest, AClickFocusesWithoutMovingTheCaretAndReachesTheParent) {
    make("abc", false, true);
    // The click at (12,10) gives focus but keeps the select_all range {0,3}, and the press still
    // reaches the host.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(12, 10));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->model().selection(), (text_input::Range{0, 3}));
    EXPECT_EQ(host->presses, 1);
    EXPECT_TRUE(take().empty());
}

TEST_F(TextInputTest, SetTextIsNoEdit) {
    make("a");
    focus();
    field->set_text("b\u00E9");
    EXPECT_EQ(field->text(), "b\u00E9");
    // The cursor counts UTF-8 bytes: "b" is 1 and "é" is 2, so the end is 3.
    EXPECT_EQ(field->model().cursor(), 3u);
    QTest::keyClick(field, Qt::Key_Home);
    // After Home the caret is at 0; setting the same text again leaves it there, and set_text
    // never emits Changed.
    field->set_text("b\u00E9");  // the same text: the caret stays
    EXPECT_EQ(field->model().cursor(), 0u);
    EXPECT_TRUE(take().empty());
}

// ---- Input methods ----

void send_im(QWidget* w, const QString& preedit, const QString& commit = {}, int cursor = -1, int replace_from = 0,
             int replace_length = 0) {
    QList<QInputMethodEvent::Attribute> attrs;
    // A Cursor attribute is added only when cursor is 0 or more.
    if (cursor >= 0) attrs.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
    QInputMethodEvent e(preedit, attrs);
    // A commit string is set only for a non-empty commit or a replacement, so send_im(w, {}) sends
    // an empty preedit with no commit, which cancels a composition (474).
    if (!commit.isEmpty() || replace_length || replace_from) e.setCommitString(commit, replace_from, replace_length);
    QApplication::sendEvent(w, &e);
}

TEST_F(TextInputTest, CompositionIsShownInTheTextAndCommitted) {
    make("ab");
    focus();
    EXPECT_TRUE(field->inputMethodQuery(Qt::ImEnabled).toBool());
    // Each preedit step shows in the text and emits Changed; "ni" is marked as the range {2,4}.
    send_im(field, "n", {}, 1);
    send_im(field, "ni", {}, 2);
    EXPECT_EQ(field->text(), "abni");
    EXPECT_EQ(field->model().marked(), (text_input::Range{2, 4}));
    // The input method is told about the committed text only.
    EXPECT_EQ(field->inputMethodQuery(Qt::ImSurroundingText).toString(), "ab");
    // The caret reported to the input method sits before the preedit, at 2.
    EXPECT_EQ(field->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    // Committing 你 (3 UTF-8 bytes) clears the mark and puts the cursor at 2 + 3 = 5.
    send_im(field, {}, "\u4F60");
    EXPECT_EQ(field->text(), "ab\u4F60");
    EXPECT_FALSE(field->model().marked().has_value());
    EXPECT_EQ(field->model().cursor(), 5u);
    EXPECT_EQ(take(), (Events{"Changed:abn", "Changed:abni", "Changed:ab\u4F60"}));

    // A cancelled composition leaves the text as it was.
    send_im(field, "zz", {}, 2);
    // The empty event drops "zz" and restores "ab你" with one more Changed.
    send_im(field, {});
    EXPECT_EQ(take(), (Events{"Changed:ab\u4F60zz", "Changed:ab\u4F60"}));
}

TEST_F(TextInputTest, InputMethodReplacementsCountFromTheCaretInUtf16) {
    make("a\U0001F600bc");
    focus();
    // Delete the two characters before the caret ("bc"), then the emoji (two units).
    send_im(field, {}, {}, -1, -2, 2);
    EXPECT_EQ(field->text(), "a\U0001F600");
    // From the new end, -2 and 2 cover the emoji's two units. The commit's newline becomes a
    // space, giving "ax y", and the reported caret is 4 UTF-16 units.
    send_im(field, {}, "x\ny", -1, -2, 2);
    EXPECT_EQ(field->text(), "ax y");
    EXPECT_EQ(field->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);

    // During a composition the replacement counts from where the composition began, and the
    // composition goes.
    send_im(field, "zz", {}, 2);
    // With "zz" composing from offset 4, replace_from -1 counts from 4 and removes "y". "Q" goes
    // in and the preedit is dropped.
    send_im(field, {}, "Q", -1, -1, 1);
    EXPECT_EQ(field->text(), "ax Q");
    EXPECT_FALSE(field->model().marked().has_value());

    // An input method may set the selection.
    QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 1, 2, QVariant()}});
    QApplication::sendEvent(field, &select);
    EXPECT_EQ(field->model().selection(), (text_input::Range{1, 3}));
    EXPECT_EQ(field->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 1);
    EXPECT_EQ(field->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(field->inputMethodQuery(Qt::ImCurrentSelection).toString(), "x ");
}

TEST_F(TextInputTest, CandidateWindowRectangleIsTheFieldShiftedWhereverTheCaretIs) {
    make("some text");
    focus();
    // The expected rectangle is the field's own size offset by (8,4), and it stays the same
    // whether the caret is at the end or at Home.
    const QRect expected(8, 4, field->width(), field->height());
    EXPECT_EQ(field->inputMethodQuery(Qt::ImCursorRectangle).toRect(), expected);
    QTest::keyClick(field, Qt::Key_Home);
    EXPECT_EQ(field->inputMethodQuery(Qt::ImCursorRectangle).toRect(), expected);
}

TEST_F(TextInputTest, BlurDuringACompositionKeepsWhatWasShown) {
    make("a");
    focus();
    send_im(field, "\u3042", {}, 1);
    take();
    other->setFocus(Qt::MouseFocusReason);
    // Focus leaving during a composition keeps the shown preedit あ in the text, so Blurred carries
    // "aあ" and the mark is cleared.
    EXPECT_EQ(take(), (Events{"Blurred:a\u3042"}));
    EXPECT_FALSE(field->model().marked().has_value());
}

// ---- Size and drawing ----

TEST_F(TextInputTest, HeightFollowsRowsAndLinesButNotLineLength) {
    make("");
    // A single-line field is 28 px tall and stays so for a 300-character line.
    EXPECT_EQ(field->height(), 28);
    field->set_text(std::string(300, 'w'));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->height(), 28);

    adopt(new_pane_note_input(""));
    // The note field is 82 px, which is 4 rows × 18 px + 10.
    EXPECT_EQ(field->height(), 82);
    field->set_text("1\n2\n3\n4\n5\n6");
    QTest::qWait(0);
    // Six lines give 6 × 18 + 10 = 118. The size hint follows at once, but the layout applies the
    // new height later, hence the wait.
    EXPECT_EQ(field->sizeHint().height(), 6 * 18 + 10);
    EXPECT_TRUE(QTest::qWaitFor([this] { return field->height() == 6 * 18 + 10; }, 2000));
}

TEST_F(TextInputTest, BorderFollowsTheFocus) {
    make("x");
    const Theme& t = current_theme();
    // This point lies in the host's 10 px margin, so it is the window colour behind the field's
    // translucent border.
    const QColor behind = host->grab().toImage().pixelColor(5, 5);  // the window around the field
    // Unfocused, the top border is border_strong blended over the window; focused, it is the
    // opaque accent.
    EXPECT_TRUE(near(pixel(field->width() / 2, 0), over(t.border_strong, behind)));
    focus();
    EXPECT_TRUE(near(pixel(field->width() / 2, 0), to_qcolor(t.accent)));
    other->setFocus();
    EXPECT_TRUE(near(pixel(field->width() / 2, 0), over(t.border_strong, behind)));
}

TEST_F(TextInputTest, SelectionAndCaretAreDrawnOnlyWhileFocused) {
    const Theme& t = current_theme();
    Hsla selection = t.accent;
    selection.a *= 0.3f;
    // The expected selection colour is the accent at 30% of its alpha, blended over the field
    // background.
    const QColor selected = over(selection, to_qcolor(t.background));
    make("      ", false, true);  // spaces: the selection's colour with no ink on it
    const int mid = 14;           // the middle of the first row
    // Before focus, the selected spaces show plain background.
    EXPECT_TRUE(near(pixel(12, mid), to_qcolor(t.background)));
    focus();
    EXPECT_TRUE(near(pixel(12, mid), selected));
    // While the whole text is selected, no caret is painted.
    EXPECT_FALSE(field->caret_painted());

    // Home collapses the selection: the caret is drawn in accent at column 9 and the spaces return
    // to background.
    QTest::keyClick(field, Qt::Key_Home);
    EXPECT_TRUE(field->caret_painted());
    EXPECT_TRUE(near(pixel(9, mid), to_qcolor(t.accent)));
    EXPECT_TRUE(near(pixel(12, mid), to_qcolor(t.background)));
}

TEST_F(TextInputTest, CaretBlinksWhileFocusedAndShowsAgainOnEveryKey) {
    // Overrides SetUp's steady caret for this test; TearDown restores the saved value.
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
    make("ab");
    focus();
    EXPECT_TRUE(field->caret_painted());
    // Waits up to 5 s for the caret to blink off; a key press must show it again at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !field->caret_painted(); }, 5000));
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_TRUE(field->caret_painted());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !field->caret_painted(); }, 5000));
    // Off and then on again shows the blink carries on after a key.
    ASSERT_TRUE(QTest::qWaitFor([this] { return field->caret_painted(); }, 5000));
    // Without focus there is no caret and nothing blinks.
    other->setFocus();
    EXPECT_FALSE(field->caret_painted());
}

// Columns of the field's first row holding the caret's colour.
std::vector<int> caret_columns(const QImage& img, Hsla accent) {
    // Scans row 14, the first row's middle, skipping 2 px at each edge, with a looser tolerance of
    // 8 for antialiased caret edges.
    std::vector<int> xs;
    for (int x = 2; x < img.width() - 2; ++x)
        if (near(img.pixelColor(x, 14), to_qcolor(accent), 8)) xs.push_back(x);
    return xs;
}

TEST_F(TextInputTest, LongTextScrollsToKeepTheCaretInside) {
    make(std::string(200, 'w'));
    focus();
    const Hsla accent = current_theme().accent;
    std::vector<int> xs = caret_columns(field->grab().toImage(), accent);
    ASSERT_FALSE(xs.empty());
    // With the caret after 200 'w's the text has scrolled, so the caret sits 9 to 12 px from the
    // right edge.
    EXPECT_GE(xs.front(), field->width() - 12);
    EXPECT_LE(xs.back(), field->width() - 9);
    QTest::keyClick(field, Qt::Key_Home);
    xs = caret_columns(field->grab().toImage(), accent);
    ASSERT_FALSE(xs.empty());
    // After Home the view scrolls back, and the caret returns to column 9, as in the unscrolled
    // field at 565.
    EXPECT_EQ(xs.front(), 9);
}

TEST_F(TextInputTest, PlaceholderShowsOnlyWhileEmpty) {
    // Counts pixels of the first row that are not the field's background.
    auto ink = [this] {
        // The region skips the border and padding so only text, placeholder or caret ink is
        // counted.
        const QImage img = field->grab().toImage();
        const QColor bg = to_qcolor(current_theme().background);
        int n = 0;
        for (int x = 12; x < img.width() - 10; ++x)
            for (int y = 6; y < 22; ++y) n += near(img.pixelColor(x, y), bg, 2) ? 0 : 1;
        return n;
    };
    make("", false, false, "Name");
    // An empty field with a placeholder shows more than 20 ink pixels, both unfocused and focused.
    EXPECT_GT(ink(), 20);
    field->set_text("");
    focus();
    EXPECT_GT(ink(), 20);
    make("", false, false, {});
    // With no placeholder, an empty unfocused field shows no ink.
    EXPECT_EQ(ink(), 0);
}

// The note field's placeholder is longer than the field is wide: it wraps between words over the
// field's rows, each line within the padding, none cut inside a word.
TEST_F(TextInputTest, MultiLinePlaceholderWrapsBetweenWords) {
    // The same colour as the installed theme, since SetUp installs Theme::dark().
    const QColor bg = to_qcolor(Theme::dark().background);
    // Pixels of row k (18 px rows below the 1 px border and 4 px padding) that are not background.
    auto ink_in_row = [this, &bg](int k, int x0, int x1) {
        const QImage img = field->grab().toImage();
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 5 + 18 * k; y < 5 + 18 * (k + 1); ++y) n += near(img.pixelColor(x, y), bg, 2) ? 0 : 1;
        return n;
    };
    // Two widths force different wrap points for the same placeholder.
    for (const int host_width : {320, 200}) {
        adopt(new_pane_note_input(""));
        host->resize(host_width, 200);
        // Lets the layout resize the field before its width is read.
        QCoreApplication::processEvents();
        const QString placeholder = field->placeholder();
        // The text area is the field width minus 18 px of horizontal border and padding.
        const qreal content = field->width() - 18;
        const QFontMetricsF fm(field->font());
        ASSERT_GT(fm.horizontalAdvance(placeholder), content) << "the case needs a placeholder wider than the field";
        const QStringList lines = field->placeholder_lines();
        ASSERT_GE(lines.size(), 2) << host_width;
        // The wrapped lines must fit within the field's rows.
        ASSERT_LE(lines.size(), field->rows());
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), content) << line.toStdString();
        // Broken only at spaces: the words come back whole.
        EXPECT_EQ(lines.join(' ').simplified(), placeholder) << host_width;
        // Each line is drawn in its own row, and nothing runs into the right padding.
        for (qsizetype k = 0; k < lines.size(); ++k)
            EXPECT_GT(ink_in_row(static_cast<int>(k), 9, field->width() - 9), 10) << k;
        // The strip from width−8 to width−2 of row 0 is right padding and must stay empty.
        EXPECT_EQ(ink_in_row(0, field->width() - 8, field->width() - 2), 0);
    }
    // A single-line field keeps its placeholder on its one line.
    make("", false, false, QStringLiteral("What are you working on? Where did you leave off?"));
    // A single-line field never wraps, so it returns the whole placeholder as one line.
    EXPECT_EQ(field->placeholder_lines(), QStringList{field->placeholder()});
}

// Builds the program's fields without showing them. This installs the light theme, which stays
// until the fixture's SetUp installs dark again.
TEST(TextInputFields, TheProgramsFieldsAreBuiltAsTheyAreUsed) {
    install_theme(Theme::light());
    std::unique_ptr<TextInput> rename(new_rename_input("Work"));
    EXPECT_EQ(rename->objectName(), "rename-input");
    EXPECT_EQ(rename->placeholder(), "Name");
    EXPECT_FALSE(rename->multi_line());
    // The rename field starts with all of "Work" selected, as the range {0,4}.
    EXPECT_EQ(rename->model().selection(), (text_input::Range{0, 4}));

    std::unique_ptr<TextInput> name(new_pane_name_input("", 3));
    EXPECT_EQ(name->placeholder(), "Terminal 3");
    EXPECT_FALSE(name->multi_line());
    // An empty name field has no anchor and so no selection; 675 shows a non-empty name starts
    // fully selected.
    EXPECT_FALSE(name->model().anchor().has_value());
    std::unique_ptr<TextInput> named(new_pane_name_input("api", 12));
    EXPECT_EQ(named->placeholder(), "Terminal 12");
    EXPECT_EQ(named->model().selection(), (text_input::Range{0, 3}));

    std::unique_ptr<TextInput> note(new_pane_note_input("todo"));
    EXPECT_TRUE(note->multi_line());
    EXPECT_EQ(note->rows(), 4);
    EXPECT_EQ(note->placeholder(), "What are you working on? Where did you leave off?");
    EXPECT_FALSE(note->model().anchor().has_value());
    // The note field's minimum height is 82, the 4 × 18 + 10 seen at 533.
    EXPECT_EQ(note->minimumSizeHint().height(), 82);

    std::unique_ptr<TextInput> setting(new_setting_text_input("/bin/zsh", "Login shell"));
    EXPECT_FALSE(setting->multi_line());
    EXPECT_EQ(setting->placeholder(), "Login shell");
    EXPECT_FALSE(setting->model().anchor().has_value());
    // ClickFocus means the setting field takes focus from a click but not from Tab.
    EXPECT_EQ(setting->focusPolicy(), Qt::ClickFocus);
}

}  // namespace
}  // namespace korvix
