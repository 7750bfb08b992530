// Mouse reports, selection and copy, wheel, the context menu and Ctrl+click on links.
#include "terminal_view_test_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWheelEvent>

#include "terminal/view/context_menu.h"
#include "terminal/view/panel.h"
#include "ui/terminal_launcher.h"

namespace korvix::uitest {
namespace {

class MouseTest : public ViewTest {
protected:
    void press_release(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, at, mods, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at, mods);
    }
    void wheel(int angle_y, Qt::KeyboardModifiers mods = Qt::NoModifier, int angle_x = 0) {
        QWheelEvent e(QPointF(cell(1, 1)), view->mapToGlobal(QPointF(cell(1, 1))), QPoint(), QPoint(angle_x, angle_y),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &e);
    }
    std::optional<std::string> selection() { return view->core().selection_text(); }
    size_t display_offset() {
        std::lock_guard lock(view->core().mutex());
        return view->core().term().display_offset();
    }
};

TEST_F(MouseTest, ReportsPressesWhenTheShellTracksTheMouse) {
    feed("\x1b[?1000h\x1b[?1006h");
    take();
    press_release(cell(4, 2));
    EXPECT_EQ(take(), "\x1b[<0;5;3M\x1b[<0;5;3m");
    press_release(cell(4, 2), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(take(), "\x1b[<24;5;3M\x1b[<24;5;3m");
    mouse(QEvent::MouseButtonPress, Qt::RightButton, cell(0, 0), Qt::NoModifier, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, cell(0, 0));
    EXPECT_EQ(take(), "\x1b[<2;1;1M\x1b[<2;1;1m");
    EXPECT_FALSE(view->menu_point());
    // Shift selects instead, and the release that ends the selection is not reported.
    feed("hello");
    press_release(cell(0, 0), Qt::ShiftModifier);
    EXPECT_EQ(take(), "");
}

TEST_F(MouseTest, ClickDoubleClickTripleClickAndCopy) {
    feed("hello world\r\nsecond");
    press_release(cell(7, 0));
    EXPECT_FALSE(selection());  // a click without a drag selects nothing
    // Qt reports the second press of a double click as a double-click event.
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, cell(7, 0), Qt::NoModifier, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, cell(7, 0));
    EXPECT_EQ(selection(), "world");
    press_release(cell(7, 0));
    EXPECT_EQ(selection(), "hello world");
    QGuiApplication::clipboard()->setText("before");
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello world");
    EXPECT_EQ(take(), "");
}

TEST_F(MouseTest, DragSelectsAndCopiesWhenAsked) {
    config.copy_on_select = true;
    view->apply_config(config);
    feed("abcdef");
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, cell(1, 0), Qt::NoModifier, Qt::LeftButton);
    // The right half of the fourth cell: the selection takes that cell.
    const QPoint end = cell(3, 0) + QPoint(static_cast<int>(view->geometry_snapshot().cell_width * 0.3f), 0);
    mouse(QEvent::MouseMove, Qt::NoButton, end, Qt::NoModifier, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, end);
    EXPECT_EQ(selection(), "bcd");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcd");
}

TEST_F(MouseTest, WheelScrollsHistoryOrSendsArrowsOrReports) {
    for (int i = 0; i < 100; ++i) feed("line\r\n");
    const int lines = QGuiApplication::styleHints()->wheelScrollLines();
    wheel(120);
    EXPECT_EQ(display_offset(), static_cast<size_t>(lines));
    wheel(-240);
    EXPECT_EQ(display_offset(), 0u);
    EXPECT_EQ(take(), "");
    // Alternate screen with alternate scroll and application cursor keys: arrows.
    feed("\x1b[?1049h\x1b[?1h");
    wheel(120);
    std::string up;
    for (int i = 0; i < lines; ++i) up += "\x1bOA";
    EXPECT_EQ(take(), up);
    feed("\x1b[?1000h\x1b[?1006h");
    take();
    wheel(-120);
    std::string down;
    for (int i = 0; i < lines; ++i) down += "\x1b[<65;2;2M";
    EXPECT_EQ(take(), down);
}

TEST_F(MouseTest, AltWheelArrivingAsHorizontalScrollingIsTheWheelWithAlt) {
    // Qt on X11 turns the wheel into horizontal scrolling while Alt is held.
    for (int i = 0; i < 100; ++i) feed("line\r\n");
    const int lines = QGuiApplication::styleHints()->wheelScrollLines();
    wheel(0, Qt::AltModifier, 120);
    EXPECT_EQ(display_offset(), static_cast<size_t>(lines));
    wheel(0, Qt::AltModifier, -120);
    EXPECT_EQ(display_offset(), 0u);
    // A real sideways scroll without Alt does nothing.
    wheel(0, Qt::NoModifier, 120);
    EXPECT_EQ(display_offset(), 0u);
    feed("\x1b[?1000h\x1b[?1006h");
    take();
    wheel(0, Qt::AltModifier, 120);
    std::string up;
    for (int i = 0; i < lines; ++i) up += "\x1b[<72;2;2M";
    EXPECT_EQ(take(), up);
    wheel(-120, Qt::AltModifier);  // a platform that leaves the axis alone
    std::string down;
    for (int i = 0; i < lines; ++i) down += "\x1b[<73;2;2M";
    EXPECT_EQ(take(), down);
}

TEST_F(MouseTest, ContextMenuPlacementItemsAndKeys) {
    view->resize(400, 300);
    paint();
    feed("some text");
    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(395, 295), Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(view->menu_point());
    paint();
    auto* menu = view->findChild<TerminalContextMenu*>("terminal-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), QPoint(216, 160));
    EXPECT_FALSE(menu->copy_enabled());  // nothing selected
    // Escape only closes the menu.
    key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(view->menu_point());
    EXPECT_EQ(take(), "");

    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 10), Qt::NoModifier, Qt::RightButton);
    auto* clear = menu->findChild<PanelText*>("menu-clear");
    ASSERT_NE(clear, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), clear->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(clear, &press);
    EXPECT_FALSE(view->menu_point());
    EXPECT_EQ(take(), "\x0c");
    EXPECT_EQ(QTest::qWaitFor([&] { return !menu->isVisible(); }, 100), true);
}

TEST_F(MouseTest, TheProgramsChromeCastsTheCardShadowUnderTheMenu) {
    auto* menu = view->findChild<TerminalContextMenu*>("terminal-menu");
    ASSERT_NE(menu, nullptr);
    // On its own the view has no shadow to cast.
    EXPECT_EQ(view->findChild<QWidget*>("panel-shadow"), nullptr);
    view->set_chrome(terminal_view_chrome());
    auto* caster = view->findChild<QWidget*>("panel-shadow");
    ASSERT_NE(caster, nullptr);
    EXPECT_FALSE(caster->isVisible());

    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(100, 60), Qt::NoModifier, Qt::RightButton);
    paint();
    ASSERT_TRUE(menu->isVisible());
    // The caster covers the menu just under it, its shadow just under the caster; neither takes
    // the mouse.
    EXPECT_TRUE(caster->isVisible());
    EXPECT_EQ(caster->geometry(), menu->geometry());
    EXPECT_TRUE(caster->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* shadow = view->findChild<QWidget*>("shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->geometry().contains(menu->geometry()));
    const QObjectList& kids = view->children();
    EXPECT_EQ(kids.indexOf(caster) + 1, kids.indexOf(menu));
    EXPECT_EQ(kids.indexOf(shadow) + 1, kids.indexOf(caster));
    // The shadow darkens the grid under the menu's lower edge.
    const QImage img = view->grab().toImage();
    const QImage plain = [&] {
        caster->hide();
        shadow->hide();
        return view->grab().toImage();
    }();
    const QPoint below(menu->geometry().center().x(), menu->geometry().bottom() + 6);
    EXPECT_LT(QColor(img.pixel(below)).lightness(), QColor(plain.pixel(below)).lightness());

    // It moves with the menu and goes when it goes.
    key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(200, 120), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(caster->geometry(), menu->geometry());
    EXPECT_TRUE(shadow->isVisible());
    key(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(caster->isVisible());
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(MouseTest, CtrlClickOpensTheLinkUnderThePointer) {
    std::vector<std::string> opened;
    view->set_link_opener([&](const std::string& url) { opened.push_back(url); });
    feed("\x1b[?1000h\x1b[?1006hsee https://example.com/x now");
    take();
    mouse(QEvent::MouseMove, Qt::NoButton, cell(8, 0), Qt::ControlModifier);
    ASSERT_TRUE(view->hovered_link());
    EXPECT_EQ(view->hovered_link()->url, "https://example.com/x");
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, cell(8, 0), Qt::ControlModifier, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/x"});
    EXPECT_EQ(take(), "");  // no report while opening
    // Without a link under it, Ctrl+press is an ordinary report with the Ctrl bit.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, cell(0, 0), Qt::ControlModifier, Qt::LeftButton);
    EXPECT_EQ(take(), "\x1b[<16;1;1M");
    mouse(QEvent::MouseMove, Qt::NoButton, cell(8, 0), Qt::NoModifier);
    EXPECT_FALSE(view->hovered_link());
}

}  // namespace
}  // namespace korvix::uitest
