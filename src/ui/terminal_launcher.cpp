#include "ui/terminal_launcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "platform/pty_stream.h"
#include "session/session.h"
#include "terminal/theme_colors.h"
#include "terminal/view/panel.h"
#include "terminal/view/view.h"
#include "ui/kit/actions.h"
#include "ui/kit/parts.h"

namespace korvix {

namespace {

session::TerminalConfig config_for(const TerminalSettings& settings, const Theme& theme) {
    return session::terminal_config_from_settings(settings, terminal_palette_for_theme(theme));
}

// The cards' shadow under a panel of a terminal view: an empty card with the panel's geometry,
// kept just under it, casts it, and follows the panel's place, size, visibility and stacking.
class PanelShadow final : public QObject {
public:
    explicit PanelShadow(QWidget* panel) : QObject(panel), panel_(panel) {
        caster_ = new FloatingPart({{0, 10, 15, -3}, {0, 4, 6, -4}}, panel->parentWidget());
        caster_->setObjectName(QStringLiteral("panel-shadow"));
        caster_->setAttribute(Qt::WA_TransparentForMouseEvents);
        panel->installEventFilter(this);
        sync();
    }
    ~PanelShadow() override { delete caster_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
            case QEvent::ParentChange: sync(); break;
            default: break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void sync() {
        if (!caster_) return;
        QWidget* host = panel_->parentWidget();
        if (caster_->parentWidget() != host) caster_->setParent(host);
        caster_->setGeometry(panel_->geometry());
        caster_->setVisible(host && panel_->isVisibleTo(host));
        caster_->stackUnder(panel_);
    }

    QWidget* panel_;
    QPointer<FloatingPart> caster_;
};

}  // namespace

ViewChrome terminal_view_chrome() {
    ViewChrome chrome;
    chrome.cast_shadow = [](QWidget* panel) { new PanelShadow(panel); };
    return chrome;
}

ViewTerminalSession::ViewTerminalSession(std::unique_ptr<platform::ChildProcess> child, TerminalView* view)
    : child_(std::move(child)), view_(view) {}

ViewTerminalSession::~ViewTerminalSession() {
    if (!view_) return;
    // The view may be on the stack (its exit was handled in one of its own events): never delete
    // it here. Hidden and detached at once, so no cell keeps showing it.
    view_->on_exit({});
    view_->hide();
    view_->setParent(nullptr);
    view_->deleteLater();
}

void ViewTerminalSession::kill() {
    if (child_) child_->kill();
}

std::optional<std::string> ViewTerminalSession::reported_cwd() const { return view_ ? view_->cwd() : std::nullopt; }

std::optional<uint32_t> ViewTerminalSession::process_id() const {
    if (!child_ || child_->id() <= 0 || child_->id() > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(child_->id());
}

TerminalView* ViewTerminalSession::view() const { return view_.data(); }

std::string ViewTerminalSession::title() const { return view_ ? view_->title() : std::string(); }

void ViewTerminalSession::apply_config(const TerminalSettings& settings, const Theme& theme) {
    if (!view_) return;
    view_->apply_config(config_for(settings, theme));
}

void report_exit_later(TerminalView* view, std::function<void()> on_exit) {
    view->on_exit([on_exit = std::move(on_exit)] {
        if (!on_exit) return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), on_exit, Qt::QueuedConnection);
    });
}

FunctionTerminalLauncher::StartFn terminal_starter() {
    return [](const TerminalSettings& settings, const Theme& theme, const std::string& folder,
              const std::string& /*pane_id*/,
              std::function<void()> on_exit) -> Result<std::unique_ptr<TerminalSession>> {
        TerminalView* view = nullptr;
        auto build = [&](session::ShellStart& s) -> Result<void> {
            auto input = platform::PtyInput::start(std::move(s.writer));
            if (!input) return input.error();
            std::shared_ptr<platform::PtyInput> in(std::move(*input));
            view = new TerminalView(s.config, std::move(s.reader), [in](std::string_view bytes) { in->write(bytes); });
            // Answers to the program's queries share the input's order but have a bound of their
            // own: a program that floods queries and reads nothing must not pile them up.
            view->core().set_reply_writer([in](std::string_view bytes) { in->write_reply(bytes); });
            view->hide();
            view->set_shell_program(s.program);
            view->set_reserved_keys([](const QKeyEvent& key) { return is_key_binding(key); });
            view->set_chrome(terminal_view_chrome());
            // The console master lives in the hook: dropping the view closes the console.
            view->on_resize([resize = s.resize](uint64_t columns, uint64_t rows) {
                if (resize) resize(columns, rows);
            });
            report_exit_later(view, std::move(on_exit));
            return {};
        };
        auto started = session::start_terminal_session(settings, terminal_palette_for_theme(theme), folder, build);
        if (!started) {
            delete view;
            return started.error();
        }
        return std::unique_ptr<TerminalSession>(std::make_unique<ViewTerminalSession>(std::move(started->child), view));
    };
}

TerminalView* terminal_view_of(const AppState& state, const std::string& pane_id) {
    auto* session = dynamic_cast<ViewTerminalSession*>(state.terminal(pane_id));
    return session ? session->view() : nullptr;
}

}  // namespace korvix
