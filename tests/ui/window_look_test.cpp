// The window as a person sees it, in both themes: the sidebar's colours, the active row, a pane's
// colour square, the open menu's card. With KORVIX_SCREENSHOTS set to a folder, the pictures are
// written there to be looked at.
#include <QDir>
#include <QImage>
#include <QScrollArea>

#include "app_test_util.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/root.h"
#include "ui/sidebar/sidebar.h"
#include "ui/sidebar/workspace_row.h"

namespace korvix::uitest {
namespace {

class WindowLook : public ProgramTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        StoreData data;
        data.settings.appearance.theme = GetParam() ? ThemeMode::Dark : ThemeMode::Light;
        PersistedWorkspaces pw;
        Pane api = pane("p1");
        api.name = "api server";
        api.note = "waiting for the migration to finish\nthen restart";
        api.color = PaneColor::Cyan;
        Pane db = pane("p2");
        db.color = PaneColor::Amber;
        db.note = "psql";
        Pane logs = pane("p3");
        logs.name = "a very long terminal name that does not fit into the sidebar at all";
        Workspace web = workspace("w1", "Website <b>redesign</b>", "main", {api, db, logs});
        web.folder = "/home/user/projects/website";
        pw.workspaces.push_back(web);
        pw.workspaces.push_back(workspace("w2", "Infrastructure", "main", {pane("p4")}));
        pw.workspaces.push_back(workspace("w3", "A workspace with a name far too long for its row", "main", {}));
        Workspace old = workspace("w4", "Archive", "main", {pane("p5"), pane("p6")});
        old.parked = true;
        pw.workspaces.push_back(old);
        pw.activeByWindow["main"] = "w1";
        data.workspaces = pw;
        write_store(data);
        start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window("main")));
        window("main")->resize(1000, 640);
        state().toggle_parked_list();
        settle();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    QImage shot(const char* name) {
        QImage img = window("main")->grab().toImage();
        const QString dir = qEnvironmentVariable("KORVIX_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            img.save(dir + "/" + name + (GetParam() ? "-dark.png" : "-light.png"));
        }
        return img;
    }
    static void expect_near(QColor got, QColor want, const char* what) {
        EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                      std::abs(got.blue() - want.blue()),
                  6)
            << what << ": " << got.name().toStdString() << " vs " << want.name().toStdString();
    }
    QColor at(const QImage& img, QWidget* w, QPoint p) {
        const QPoint q = w->mapTo(window("main"), p);
        return img.pixelColor(q * img.devicePixelRatio());
    }
    // The real pointer over a part, through the window, until the part takes its hover style.
    void point_at(Part* part, QPoint p) {
        QTest::mouseMove(window("main")->windowHandle(), part->mapTo(window("main"), p));
        ASSERT_TRUE(wait_until([&] { return part->is_hovered(); }, 2000));
        settle();
    }
};

TEST_P(WindowLook, SidebarRowsAndMenu) {
    Root* root = window("main")->root();
    const Theme& t = current_theme();
    EXPECT_EQ(t.is_dark, GetParam());
    QImage img = shot("window");
    Sidebar* sidebar = root->sidebar();
    expect_near(at(img, sidebar, QPoint(120, 8)), to_qcolor(t.sidebar), "sidebar background");
    expect_near(at(img, sidebar, QPoint(sidebar->width() - 1, 300)),
                to_qcolor(mix_colors(t.sidebar, t.border, t.border.a)), "right border");
    QWidget* active = root->findChild<QWidget*>("ws:0");
    ASSERT_NE(active, nullptr);
    expect_near(at(img, active, QPoint(active->width() / 2, 2)), to_qcolor(mix_colors(t.sidebar, t.hover, t.hover.a)),
                "active row");
    auto* entry = root->findChild<PaneEntry*>("pane-item:1");
    ASSERT_NE(entry, nullptr);
    expect_near(at(img, entry->swatch(), QPoint(5, 5)), to_qcolor(t.amber), "amber square");
    // A long name is cut, not wrapped: the row keeps its 32 px.
    EXPECT_EQ(root->findChild<QWidget*>("ws:2")->height(), 32);

    // The rename field in place of a name keeps the row's height.
    state().set_current_window("main");
    state().open_editor(EditTarget::workspace("w2"));
    settle();
    shot("rename");
    QWidget* field = root->findChild<QWidget*>("rename-input");
    ASSERT_TRUE(field && field->isVisible());
    EXPECT_TRUE(root->findChild<QWidget*>("ws:1")->isAncestorOf(field));
    EXPECT_EQ(root->findChild<QWidget*>("ws:1")->height(), 32);
    state().close_editor(false);

    state().toggle_popover(Popover::workspace_menu("w1"));
    settle();
    img = shot("menu");
    QWidget* card = root->findChild<QWidget*>("workspace-menu");
    ASSERT_TRUE(card && card->isVisible());
    expect_near(at(img, card, QPoint(card->width() / 2, card->height() - 3)),
                to_qcolor(mix_colors(t.background, t.text, 0.07f)), "card background");
    EXPECT_GE(card->mapTo(window("main"), QPoint()).x(), 4);

    state().open_popover(Popover::confirm_delete("w1"));
    settle();
    shot("confirm");
    QWidget* confirm = root->findChild<QWidget*>("confirm-delete");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(card->geometry().contains(QRect(confirm->mapTo(root, QPoint()), confirm->size())));
    // The question wraps over lines and shows whole.
    auto* text = root->findChild<Part*>("confirm-text");
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->heightForWidth(text->width()), 20);
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
}

// The list is the sidebar's own colour all the way down, so the active row, a plain row and a
// hovered row or terminal entry each stand out from it as they should.
TEST_P(WindowLook, WorkspaceListRowsAndHover) {
    Root* root = window("main")->root();
    const Theme& t = current_theme();
    Sidebar* sidebar = root->sidebar();
    QWidget* content = sidebar->list()->widget();
    ASSERT_NE(content, nullptr);
    const QColor list = to_qcolor(t.sidebar);
    const QColor active_bg = to_qcolor(mix_colors(t.sidebar, t.hover, t.hover.a));
    const QColor hover_bg = to_qcolor(mix_colors(t.sidebar, t.hover, t.hover.a * 0.6f));
    QImage img = shot("list");

    // Empty list below the last row, the list's viewport and the indent left of the terminal entries.
    expect_near(at(img, content, QPoint(content->width() / 2, content->height() - 3)), list, "list below the rows");
    expect_near(at(img, sidebar->list()->viewport(), QPoint(2, sidebar->list()->viewport()->height() - 2)), list,
                "list viewport");
    QWidget* entries = root->findChild<QWidget*>("pane-items");
    ASSERT_TRUE(entries && entries->isVisible());
    expect_near(at(img, entries, QPoint(4, entries->height() / 2)), list, "indent of the terminal entries");

    // Rows: the active one in the hover colour, a plain one and an unhovered entry in the list's.
    auto* active = qobject_cast<Part*>(root->findChild<QWidget*>("ws:0"));
    auto* plain = qobject_cast<Part*>(root->findChild<QWidget*>("ws:1"));
    auto* entry = qobject_cast<Part*>(root->findChild<QWidget*>("pane-item:1"));
    ASSERT_TRUE(active && plain && entry);
    expect_near(at(img, active, QPoint(active->width() / 2, 2)), active_bg, "active row");
    expect_near(at(img, plain, QPoint(plain->width() / 2, 2)), list, "plain row");
    expect_near(at(img, entry, QPoint(entry->width() / 2, 2)), list, "plain terminal entry");
    // The active row stands out from the list in both themes.
    const QColor a = at(img, active, QPoint(active->width() / 2, 2)), b = at(img, plain, QPoint(plain->width() / 2, 2));
    EXPECT_GE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 15);

    // Hover: the plain row, then a terminal entry, take the hover colour at 60 %.
    point_at(plain, QPoint(plain->width() / 2, plain->height() / 2));
    img = shot("row-hover");
    expect_near(at(img, plain, QPoint(plain->width() / 2, 2)), hover_bg, "hovered row");
    expect_near(at(img, entry, QPoint(entry->width() / 2, 2)), list, "entry while the row is hovered");
    point_at(entry, QPoint(entry->width() / 2, entry->height() / 2));
    img = shot("entry-hover");
    expect_near(at(img, entry, QPoint(entry->width() / 2, 2)), hover_bg, "hovered terminal entry");
    expect_near(at(img, plain, QPoint(plain->width() / 2, 2)), list, "row after the pointer left");
}

INSTANTIATE_TEST_SUITE_P(Themes, WindowLook, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace korvix::uitest
