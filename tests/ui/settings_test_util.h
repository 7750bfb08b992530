#pragma once
// The settings page in the root view of offscreen main windows over an application state of fakes
// (a clock that runs timers on demand, recorded shells and saves), with the desktop recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/state_fakes.h"
#include "ui/kit/parts.h"
#include "ui/kit/text_input.h"
#include "ui/kit/theme_global.h"
#include "ui/root.h"
#include "ui/settings/setting_inputs.h"
#include "ui/settings/settings_page.h"
#include "viewmodel/window_view_model.h"

namespace korvix::uitest {

// What the page asked of the desktop.
struct DesktopLog {
    std::vector<std::string> links;
    std::vector<std::string> revealed_files;
    std::vector<QString> prompts;
    // The pending answer of the last folder prompt.
    std::function<void(std::optional<std::string>)> answer;
};

// One main window showing the settings page.
struct PageWindow {
    std::string id;
    std::unique_ptr<Root> host;
    SettingInputs* inputs = nullptr;
    SettingsPage* page = nullptr;
};

inline constexpr char kStorePath[] = "/home/u/.config/korvix/korvix-native.json";

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_theme(Theme::dark());
        install_press_capture(qApp);
    }

    void TearDown() override {
        windows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    WindowServices services() {
        WindowServices s;
        s.desktop.open_link = [log = log](std::string_view url) { log->links.emplace_back(url); };
        s.desktop.reveal_file = [log = log](const std::string& path) {
            log->revealed_files.push_back(path);
            return true;
        };
        s.desktop.reveal_folder = [](const std::string&) { return false; };
        s.desktop.open_product_page = [] {};
        s.desktop.choose_folder = [log = log](QWidget*, const QString& prompt,
                                              std::function<void(std::optional<std::string>)> a) {
            log->prompts.push_back(prompt);
            log->answer = std::move(a);
        };
        s.store_file = kStorePath;
        return s;
    }

    // Builds the state, then a window "main" with its settings page open.
    void start(StoreData data = {}, QSize size = QSize(1000, 700)) {
        state = &h.make(std::move(data));
        open_window("main", size);
    }

    PageWindow& open_window(const std::string& id, QSize size = QSize(1000, 700)) {
        state->register_window(id);
        state->set_current_window(id);
        state->toggle_settings_page();
        auto w = std::make_unique<PageWindow>();
        w->id = id;
        w->host = std::make_unique<Root>(*state, id, services());
        w->inputs = w->host->setting_inputs();
        w->page = w->host->settings_page();
        w->host->resize(size);
        w->host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w->host.get()));
        windows.push_back(std::move(w));
        sync();
        return *windows.back();
    }

    PageWindow& win(size_t i = 0) { return *windows.at(i); }
    SettingsPage* page(size_t i = 0) { return win(i).page; }

    // The frame each window draws now.
    void sync() {
        for (auto& w : windows) w->host->sync();
        QCoreApplication::processEvents();
    }

    // The one widget of that object name visible in the window; fails on two.
    QWidget* find(const QString& name, size_t window = 0) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* root = win(window).host.get();
        QWidget* found = nullptr;
        for (QWidget* w : root->findChildren<QWidget*>(name)) {
            if (!w->isVisibleTo(root)) continue;
            EXPECT_EQ(found, nullptr) << "two widgets named " << name.toStdString() << ": "
                                      << w->metaObject()->className() << " in "
                                      << (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "");
            found = w;
        }
        return found;
    }

    // A real click through the window, after scrolling the widget into view; then the frame.
    void click(QWidget* w, size_t window = 0) {
        click_only(w, window);
        sync();
    }
    // The click without the frame that follows it.
    void click_only(QWidget* w, size_t window = 0) {
        ASSERT_NE(w, nullptr);
        page(window)->content()->ensureWidgetVisible(w, 0, 0);
        QCoreApplication::processEvents();
        QWidget* root = win(window).host.get();
        QTest::mouseClick(root->windowHandle(), Qt::LeftButton, {}, w->mapTo(root, w->rect().center()));
    }
    void click(const QString& name, size_t window = 0) {
        QWidget* w = find(name, window);
        ASSERT_NE(w, nullptr) << name.toStdString();
        click(w, window);
    }
    // Goes to a section through its navigation button.
    void go(SettingsSection section, size_t window = 0) {
        click(QString("settings-nav:%1").arg(static_cast<int>(section)), window);
    }

    QString text_of(const QString& name) {
        auto* p = qobject_cast<Part*>(find(name));
        return p ? p->text() : QStringLiteral("<missing>");
    }

    TextInput* field(const std::string& key, size_t window = 0) {
        return qobject_cast<TextInput*>(find(QString::fromStdString("setting-input:" + key), window));
    }

    testing::Harness h;
    AppState* state = nullptr;
    std::shared_ptr<DesktopLog> log = std::make_shared<DesktopLog>();
    std::vector<std::unique_ptr<PageWindow>> windows;
};

}  // namespace korvix::uitest
