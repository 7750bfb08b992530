#pragma once
// The panes area on its own, offscreen: a window holding it, an application state over fakes and
// stand-in terminal views that count their resizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "../core/state_fakes.h"
#include "find_element.h"
#include "ui/kit/overlay.h"
#include "ui/kit/theme_global.h"
#include "ui/panes/panes_area.h"
#include "viewmodel/window_view_model.h"

namespace korvix::uitest {

// Stands in for a terminal view: takes the focus and counts how often it was resized.
class FakeView final : public QWidget {
public:
    explicit FakeView(std::string pane) : pane_id(std::move(pane)) {
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QString::fromStdString("view-" + pane_id));
    }
    std::string pane_id;
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent* e) override {
        ++resizes;
        QWidget::resizeEvent(e);
    }
};

class PanesTest : public ::testing::Test {
protected:
    void SetUp() override { install_theme(Theme::dark()); }

    void TearDown() override {
        window.reset();
        views.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds the state and the window; the area then shows window "main".
    void start(StoreData data, QSize size = QSize(1000, 700)) {
        state = &h.make(std::move(data));
        auto* host = new Part;
        host->set_background(&Theme::background);
        window.reset(host);
        window->setObjectName(QStringLiteral("window"));
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        PanesServices services;
        services.terminal_view = [this](const std::string& id) -> QWidget* {
            if (!state->has_terminal(id)) return nullptr;
            auto& v = views[id];
            if (!v) v = std::make_unique<FakeView>(id);
            return v.get();
        };
        services.reveal_folder = [this](const std::string& folder) { revealed.push_back(folder); };
        services.is_directory = [this](const std::string& path) {
            ++probes;
            return probe ? probe(path) : h.files.is_directory(path);
        };
        overlay = new OverlayHost(window.get());
        services.overlay = overlay;
        area = new PanesArea(*state, services, window.get());
        column->addWidget(area);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        sync();
    }

    // What the window would hand the area for this frame.
    WindowViewModel frame() const {
        std::set<std::string> focused;
        for (const auto& [id, v] : views)
            if (v && window->focusWidget() == v.get()) focused.insert(id);
        WindowViewModel vm = build_window_view_model(*state, "main", static_cast<float>(window->height()), focused);
        vm.is_first_window = first_window;
        return vm;
    }

    void sync() {
        area->sync(frame(), name_field, note_field);
        QCoreApplication::processEvents();
    }

    QWidget* find(const QString& name) { return find_element(window.get(), name); }

    QPoint center_in_window(QWidget* w) const { return w->mapTo(window.get(), w->rect().center()); }

    void click(QWidget* w, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, mods, center_in_window(w));
    }

    FakeView* view(const std::string& id) { return views.count(id) ? views[id].get() : nullptr; }

    testing::Harness h;
    AppState* state = nullptr;
    std::unique_ptr<QWidget> window;
    std::map<std::string, std::unique_ptr<FakeView>> views;
    PanesArea* area = nullptr;
    OverlayHost* overlay = nullptr;
    // What the window would lend the editor card.
    QWidget* name_field = nullptr;
    QWidget* note_field = nullptr;
    std::vector<std::string> revealed;
    std::atomic<int> probes{0};
    // Replaces the folder check of the fake file system (runs on the pool).
    std::function<bool(const std::string&)> probe;
    bool first_window = true;
};

}  // namespace korvix::uitest
