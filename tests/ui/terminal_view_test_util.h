#pragma once
// A terminal view over a fake console: output is fed directly or through a fake reader, and
// every byte the view sends to the shell is collected.
#include "terminal/view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "terminal/theme_colors.h"
#include "ui/kit/actions.h"
#include "ui/kit/theme_global.h"

namespace korvix::uitest {

// Console output handed to the view's reader thread on demand.
class FakeReader final : public platform::PtyReader {
public:
    Result<size_t> read(char* buffer, size_t capacity) override {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return !q_.empty() || end_ || cancelled_; });
        if (cancelled_ || q_.empty()) return size_t{0};
        std::string& front = q_.front();
        const size_t n = std::min(capacity, front.size());
        std::copy_n(front.data(), n, buffer);
        front.erase(0, n);
        if (front.empty()) q_.pop_front();
        return n;
    }
    void cancel() override {
        std::lock_guard lock(m_);
        cancelled_ = true;
        cv_.notify_all();
    }
    void push(std::string bytes) {
        std::lock_guard lock(m_);
        q_.push_back(std::move(bytes));
        cv_.notify_all();
    }
    void finish() {
        std::lock_guard lock(m_);
        end_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::string> q_;
    bool end_ = false, cancelled_ = false;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!theme_installed()) install_theme(Theme::dark());
        config.font_family = "DejaVu Sans Mono";
        config.colors = terminal_palette(true);
        make_view(nullptr);
    }
    void TearDown() override { view.reset(); }

    void make_view(std::unique_ptr<platform::PtyReader> reader) {
        view = std::make_unique<TerminalView>(config, std::move(reader),
                                              [this](std::string_view b) { written.append(b); });
        // As the program starts its views: the window's bindings stay the window's.
        view->set_reserved_keys([](const QKeyEvent& k) { return is_key_binding(k); });
        view->resize(640, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->setFocus();
        paint();
    }
    void paint() { view->repaint(); }
    void feed(std::string_view bytes) {
        view->feed_output(bytes);
        paint();
    }
    std::string take() { return std::exchange(written, {}); }

    // Sends a key as the platform would: the shortcut round first, then the press. Returns
    // whether the press was accepted.
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent over(QEvent::ShortcutOverride, k, mods, text);
        QApplication::sendEvent(view.get(), &over);
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        press.setAccepted(false);
        QApplication::sendEvent(view.get(), &press);
        return press.isAccepted();
    }
    bool override_accepted(int k, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent over(QEvent::ShortcutOverride, k, mods, text);
        over.setAccepted(false);
        QApplication::sendEvent(view.get(), &over);
        return over.isAccepted();
    }
    // The centre of a cell in widget pixels.
    QPoint cell(int column, int row) const {
        const TerminalGeometry g = view->geometry_snapshot();
        return QPoint(static_cast<int>(g.grid_x + (column + 0.5f) * g.cell_width),
                      static_cast<int>(g.grid_y + (row + 0.5f) * g.cell_height));
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButtons held = Qt::NoButton) {
        QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, mods);
        QApplication::sendEvent(view.get(), &e);
    }

    session::TerminalConfig config;
    std::string written;
    std::unique_ptr<TerminalView> view;
};

}  // namespace korvix::uitest
