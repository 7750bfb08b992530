#include "ui/kit/parts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <memory>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {
namespace {

// Channel-wise "fg over bg" as the raster engine composes a translucent fill.
QColor over(Hsla fg, Hsla bg) {
    const QColor f = to_qcolor(fg), b = to_qcolor(bg);
    const double a = f.alphaF();
    auto ch = [a](int x, int y) { return static_cast<int>(std::lround(x * a + y * (1.0 - a))); };
    return QColor(ch(f.red(), b.red()), ch(f.green(), b.green()), ch(f.blue(), b.blue()));
}

void expect_color(const QColor& got, const QColor& want, int tol = 2) {
    EXPECT_LE(std::abs(got.red() - want.red()), tol) << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_LE(std::abs(got.green() - want.green()), tol)
        << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_LE(std::abs(got.blue() - want.blue()), tol)
        << got.name().toStdString() << " vs " << want.name().toStdString();
}

void enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A window painted in Theme.background, holding the parts under test in a row.
class PartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_theme(Theme::dark());
        host = std::make_unique<Part>();
        host->set_background(&Theme::background);
        host->resize(400, 200);
        row = new QHBoxLayout(host.get());
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
    }
    void show() {
        row->addStretch(1);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // The host's pixel at a point of a child.
    QColor pixel(QWidget* child, QPoint p) {
        const QImage img = host->grab().toImage();
        return img.pixelColor(child->mapTo(host.get(), p));
    }
    const Theme& theme() { return current_theme(); }

    std::unique_ptr<Part> host;
    QHBoxLayout* row = nullptr;
};

TEST_F(PartsTest, TextButtonsDimTheirBackgroundOnHoverAndKeepTheLabelColour) {
    Part* primary = text_button("update-now", "Download", true, [] {});
    Part* secondary = text_button("update-later", "Later", false, [] {});
    row->addWidget(primary);
    row->addWidget(secondary);
    show();
    EXPECT_EQ(primary->height(), 30);
    const QPoint clear(8, 3);  // inside the corner radius, above the label
    expect_color(pixel(primary, clear), to_qcolor(theme().accent));
    expect_color(pixel(secondary, clear), to_qcolor(theme().hover));

    enter(primary);
    enter(secondary);
    expect_color(pixel(primary, clear), over(theme().accent.with_alpha_factor(0.85f), theme().background));
    expect_color(pixel(secondary, clear), over(theme().hover.with_alpha_factor(0.7f), theme().background));
    EXPECT_EQ(primary->current_text_color(), theme().accent_text);
    EXPECT_EQ(secondary->current_text_color(), theme().text);

    leave(primary);
    expect_color(pixel(primary, clear), to_qcolor(theme().accent));
}

TEST_F(PartsTest, ThemeChangeRecoloursWithoutRebuilding) {
    Part* primary = text_button("empty-action", "New terminal", true, [] {});
    row->addWidget(primary);
    show();
    install_theme(Theme::light());
    expect_color(pixel(primary, {8, 3}), to_qcolor(Theme::light().accent));
    expect_color(pixel(host.get(), {2, 2}), to_qcolor(Theme::light().background));
}

TEST_F(PartsTest, IconButtonHoverRecoloursOnlyItsOwnIcon) {
    Part* a = icon_button(ElementId("close-pane", 0), Icon::X, "Close terminal (Ctrl+Shift+W)", [] {});
    Part* b = icon_button(ElementId("close-pane", 1), Icon::X, "Close terminal (Ctrl+Shift+W)", [] {});
    row->setSpacing(0);
    row->addWidget(a);
    row->addWidget(b);
    show();
    EXPECT_EQ(a->objectName(), "close-pane:0");
    EXPECT_EQ(b->objectName(), "close-pane:1");
    EXPECT_EQ(a->size(), QSize(28, 28));
    auto* icon_a = a->findChild<IconPart*>();
    auto* icon_b = b->findChild<IconPart*>();
    ASSERT_TRUE(icon_a && icon_b);
    EXPECT_EQ(icon_a->size(), QSize(16, 16));

    // The brightest pixel of each icon: the antialiased strokes never reach the exact colour.
    auto peak = [&](Part* button) {
        const QImage img = host->grab().toImage();
        int best = 0;
        for (int y = 6; y < 22; ++y)
            for (int x = 6; x < 22; ++x)
                best = std::max(best, img.pixelColor(button->mapTo(host.get(), QPoint(x, y))).lightness());
        return best;
    };
    const int idle = peak(a);
    expect_color(pixel(a, {14, 1}), to_qcolor(theme().background));

    enter(a);
    EXPECT_EQ(icon_a->current_icon_color(), theme().text);
    EXPECT_EQ(icon_b->current_icon_color(), theme().muted);
    expect_color(pixel(a, {14, 1}), to_qcolor(theme().hover));
    expect_color(pixel(b, {14, 1}), to_qcolor(theme().background));
    EXPECT_GT(peak(a), idle + 40);
    EXPECT_EQ(peak(b), idle);

    leave(a);
    EXPECT_EQ(icon_a->current_icon_color(), theme().muted);
}

TEST_F(PartsTest, RealPointerMovesDriveHover) {
    Part* a = icon_button("new-terminal", Icon::Plus, "New terminal (Ctrl+Shift+T)", [] {});
    Part* b = icon_button("new-workspace", Icon::Plus, "New workspace (Ctrl+Shift+N)", [] {});
    row->addWidget(a);
    row->addWidget(b);
    show();
    QTest::mouseMove(host->windowHandle(), a->mapTo(host.get(), QPoint(14, 14)));
    QTest::qWait(20);
    EXPECT_TRUE(a->is_hovered());
    EXPECT_FALSE(b->is_hovered());
    QTest::mouseMove(host->windowHandle(), b->mapTo(host.get(), QPoint(14, 14)));
    QTest::qWait(20);
    EXPECT_FALSE(a->is_hovered());
    EXPECT_TRUE(b->is_hovered());
    // Moving onto the icon inside keeps its button hovered.
    QTest::mouseMove(host->windowHandle(), b->mapTo(host.get(), QPoint(12, 12)));
    QTest::qWait(20);
    EXPECT_TRUE(b->is_hovered());
}

TEST_F(PartsTest, ClicksRunTheHandlerOnlyForAPressAndReleaseInside) {
    int clicks = 0;
    Part* b = icon_button("hide-sidebar", Icon::Sidebar, QString::fromStdString(shortcut_tooltip("Hide sidebar", "B")),
                          [&] { ++clicks; });
    row->addWidget(b);
    show();
    EXPECT_EQ(b->toolTip(), "Hide sidebar (Ctrl+Shift+B)");
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(60, 10));  // dragged off: no click
    EXPECT_EQ(clicks, 1);
}

TEST_F(PartsTest, MenuItemsAndSectionLabels) {
    auto* menu = card(host.get());
    Part* rename = menu_item("m-rename", "Rename", false, [] {});
    Part* del = menu_item("m-delete", "Delete…", true, [] {});
    Part* label = section_label("Workspace");
    menu->layout()->addWidget(rename);
    menu->layout()->addWidget(label);
    menu->layout()->addWidget(del);
    menu->setGeometry(40, 20, 200, menu->sizeHint().height());
    show();
    menu->show();
    EXPECT_EQ(rename->height(), 28);
    EXPECT_EQ(rename->width(), del->width());  // items span the menu
    EXPECT_EQ(del->current_text_color(), kDangerColor);
    EXPECT_EQ(rename->current_text_color(), theme().text);
    EXPECT_TRUE(label->objectName().isEmpty());
    EXPECT_EQ(label->current_text_color(), theme().muted);

    const Hsla card_bg = mix_colors(theme().background, theme().text, 0.07f);
    expect_color(pixel(del, {100, 2}), to_qcolor(card_bg));
    enter(del);
    expect_color(pixel(del, {100, 2}), to_qcolor(theme().hover));
    EXPECT_EQ(del->current_text_color(), kDangerColor);  // still red while hovered
    enter(label);
    expect_color(pixel(label, {100, 1}), to_qcolor(card_bg));  // labels do not react

    install_theme(Theme::light());
    EXPECT_EQ(del->current_text_color(), kDangerColor);
}

TEST_F(PartsTest, CardAndTipShareAnOpaqueBackgroundAndCastShadowsBelow) {
    for (const Theme& t : {Theme::dark(), Theme::light()}) {
        install_theme(t);
        const Hsla bg = mix_colors(t.background, t.text, 0.07f);
        EXPECT_EQ(floating_background().resolve(t), bg);
        EXPECT_EQ(bg.a, 1.0f);
    }
    install_theme(Theme::dark());
    FloatingPart* c = card(host.get());
    c->setGeometry(50, 40, 120, 80);
    auto* tip = new Tip("New terminal (Ctrl+Shift+T)", host.get());
    tip->move(220, 40);
    tip->resize(tip->sizeHint());
    show();
    c->show();
    tip->show();
    const QColor want = to_qcolor(mix_colors(theme().background, theme().text, 0.07f));
    expect_color(pixel(c, {60, 40}), want);
    expect_color(pixel(tip, {tip->width() / 2, 2}), want);
    EXPECT_EQ(tip->objectName(), "tip");

    // The shadow sits just below the card, ignores the mouse and darkens the area under the card.
    QWidget* shadow = c->shadow_widget();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shadow->geometry().contains(c->geometry()));
    const QWidgetList kids = [&] {
        QWidgetList out;
        for (QObject* o : host->children())
            if (auto* w = qobject_cast<QWidget*>(o)) out << w;
        return out;
    }();
    EXPECT_EQ(kids.indexOf(shadow) + 1, kids.indexOf(c));
    const QColor below = pixel(c, {60, 88});  // 8 px under the card's bottom edge
    EXPECT_LT(below.lightness(), to_qcolor(theme().background).lightness());
    c->hide();
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(PartsTest, DragGhostShowsThePaneColourAlmostOpaqueWithNearBlackText) {
    for (const Theme& t : {Theme::dark(), Theme::light()}) {
        install_theme(t);
        DragGhost ghost("Terminal 2", t.rose, host.get());
        ghost.move(20, 20);
        ghost.resize(ghost.sizeHint());
        ghost.show();
        if (!host->isVisible()) show();
        EXPECT_EQ(ghost.current_text_color(), (Hsla{0.0f, 0.0f, 0.05f, 1.0f}));
        EXPECT_TRUE(ghost.testAttribute(Qt::WA_TransparentForMouseEvents));
        expect_color(pixel(&ghost, {ghost.width() / 2, 1}), over(t.rose.with_alpha_factor(0.92f), t.background));
    }
}

TEST_F(PartsTest, GroupHoverRevealsOnlyInsideItsGroup) {
    auto* ws_row = new Part;
    ws_row->set_hover_group("ws-row");
    ws_row->set_background(&Theme::sidebar);
    ws_row->setFixedSize(200, 28);
    auto* inner = new QHBoxLayout(ws_row);
    inner->setContentsMargins(0, 0, 0, 0);
    Part* launch = icon_button_sized(ElementId("ws-launch", 0), Icon::Play, 22, 14, "Launch terminals", [] {});
    launch->set_background(&Theme::accent);
    launch->set_opacity(0);
    group_hover_reveal(launch, "ws-row");
    inner->addWidget(launch);
    inner->addStretch(1);
    // The same icon outside any row of its group never takes the hover colour.
    Part* loose = icon(Icon::Plus, 16, &Theme::muted, &Theme::text, "ws-row");
    row->addWidget(ws_row);
    row->addWidget(loose);
    show();
    expect_color(pixel(launch, {11, 2}), to_qcolor(theme().sidebar));
    enter(ws_row);
    EXPECT_EQ(launch->current_opacity(), 1.0);
    expect_color(pixel(launch, {11, 2}), to_qcolor(theme().accent));
    EXPECT_EQ(static_cast<IconPart*>(loose)->current_icon_color(), theme().muted);
    leave(ws_row);
    EXPECT_EQ(launch->current_opacity(), 0.0);
}

TEST_F(PartsTest, HoverStyleTable) {
    struct Case {
        const char* name;
        std::function<void(Part*)> apply;
        std::optional<Hsla> hovered_background;
        Hsla hovered_text;
        qreal hovered_opacity;
    };
    const Theme& t = theme();
    const Case cases[] = {
        {"background", [](Part* p) { hover_background(p, &Theme::hover); }, t.hover, t.muted, 0.5},
        {"colors", [](Part* p) { hover_colors(p, &Theme::accent, &Theme::accent_text); }, t.accent, t.accent_text, 0.5},
        {"dimmed", [](Part* p) { hover_background_dimmed(p, &Theme::accent); }, t.accent.with_alpha_factor(0.85f),
         t.muted, 0.5},
        {"text", [](Part* p) { hover_text_color(p, &Theme::text); }, t.surface, t.text, 0.5},
        {"opaque", [](Part* p) { hover_opaque(p); }, t.surface, t.muted, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part p;
        p.set_background(&Theme::surface);
        p.set_text_color(&Theme::muted);
        p.set_opacity(0.5);
        c.apply(&p);
        enter(&p);
        EXPECT_EQ(p.current_background(), c.hovered_background);
        EXPECT_EQ(p.current_text_color(), c.hovered_text);
        EXPECT_EQ(p.current_opacity(), c.hovered_opacity);
        leave(&p);
        EXPECT_EQ(p.current_background(), t.surface);
        EXPECT_EQ(p.current_text_color(), t.muted);
        EXPECT_EQ(p.current_opacity(), 0.5);
    }
    // A later call replaces the element's one hover style.
    Part p;
    hover_colors(&p, &Theme::accent, &Theme::accent_text);
    hover_background(&p, &Theme::hover);
    enter(&p);
    EXPECT_EQ(p.current_background(), t.hover);
    EXPECT_EQ(p.current_text_color(), t.text);
}

TEST_F(PartsTest, DividerLineFollowsItsGroupAtSixtyPercent) {
    auto* divider = new Part;
    divider->set_hover_group("divider");
    auto* line = new Part(divider);
    divider_group_hover(line, "divider", &Theme::accent);
    row->addWidget(divider);
    show();
    EXPECT_EQ(line->current_background(), std::nullopt);
    enter(divider);
    EXPECT_EQ(line->current_background(), theme().accent.with_alpha_factor(0.6f));
}

TEST(TipBubbles, ToolTipEventsShowTheProgramsBubbleInsideTheWindow) {
    install_theme(Theme::dark());
    install_tip_bubbles(qApp);
    Part host;
    host.resize(300, 120);
    Part* b = icon_button(
        "open-settings", Icon::Gear, "Settings (Ctrl+Shift+,)", [] {}, &host);
    b->move(10, 10);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(b, &help);
    auto* tip = host.findChild<Tip*>("tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), "Settings (Ctrl+Shift+,)");
    EXPECT_TRUE(host.rect().contains(tip->geometry()));
    leave(b);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.findChild<Tip*>("tip"), nullptr);
}

// A note of several lines, one of them longer than the window is wide, shows whole: a line per
// line break, the long one wrapped between words, the bubble inside the window.
TEST(TipBubbles, ANoteShowsWholeOverSeveralLinesWithinTheWindow) {
    install_theme(Theme::dark());
    install_tip_bubbles(qApp);
    Part host;
    host.set_background(&Theme::background);
    host.resize(360, 300);
    auto* title = new Part(&host);
    title->setGeometry(200, 10, 150, 28);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto show_tip = [&](const QString& text) {
        title->setToolTip(text);
        QHelpEvent help(QEvent::ToolTip, QPoint(100, 5), title->mapToGlobal(QPoint(100, 5)));
        QApplication::sendEvent(title, &help);
        return host.findChild<Tip*>("tip");
    };
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    const qreal line = fm.height();

    // Two short lines: two lines high, as wide as the longer one, which ends inside the bubble.
    Tip* tip = show_tip("fix the parser\nthen docs");
    ASSERT_NE(tip, nullptr);
    EXPECT_GE(tip->height(), 2 * line + 8);
    EXPECT_LT(tip->height(), 3 * line + 8);
    EXPECT_GE(tip->width(), fm.horizontalAdvance("fix the parser") + 16);
    EXPECT_LT(tip->width(), fm.horizontalAdvance("fix the parser then docs") + 16);

    // A long line wraps within the window, and every line holds text: none is cut off.
    const QString note = QStringLiteral(
        "Refactor the session restore so that parked workspaces keep their folders and notes across restarts\n"
        "next: check the updater feed\nthen release");
    tip = show_tip(note);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), note);
    EXPECT_TRUE(host.rect().contains(tip->geometry()));
    EXPECT_LE(tip->width(), host.width() - 16);
    EXPECT_GE(tip->height(), 5 * line + 8);
    EXPECT_EQ(tip->height(), tip->heightForWidth(tip->width()));
    const QImage img = tip->grab().toImage();
    const QColor bg = to_qcolor(floating_background().resolve(current_theme()));
    const int lines = static_cast<int>((tip->height() - 8) / line);
    for (int k = 0; k < lines; ++k) {
        int ink = 0;
        for (int y = 4 + static_cast<int>(k * line); y < 4 + static_cast<int>((k + 1) * line); ++y)
            for (int x = 8; x < img.width() - 8; ++x) {
                const QColor c = img.pixelColor(x, y);
                ink += std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) > 30 ? 1 : 0;
            }
        EXPECT_GT(ink, 5) << "line " << k;
    }
    // Nothing is drawn into the right padding: no line runs past the bubble's text width.
    for (int y = 7; y < img.height() - 7; ++y)
        for (int x = img.width() - 6; x < img.width() - 2; ++x) {
            const QColor c = img.pixelColor(x, y);
            ASSERT_LE(std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()), 30) << x << "," << y;
        }
    leave(title);
}

TEST(ShortcutTooltip, NamesTheShortcut) {
    EXPECT_EQ(shortcut_tooltip("New terminal", "T"), "New terminal (Ctrl+Shift+T)");
    EXPECT_EQ(shortcut_tooltip("Settings", ","), "Settings (Ctrl+Shift+,)");
    EXPECT_EQ(ElementId("pane-title", 1).object_name(), "pane-title:1");
    EXPECT_EQ(ElementId("new-terminal").object_name(), "new-terminal");
}

}  // namespace
}  // namespace korvix
