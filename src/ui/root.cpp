#include "ui/root.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/window_body.h"
#include "util/utf8.h"

namespace korvix {

// ---- Title rules ----

std::string clean_terminal_title(std::string_view title) {
    const std::string valid = utf8::sanitize(title);
    std::string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size(); ++i) {
        const auto b = static_cast<unsigned char>(valid[i]);
        if (b < 0x20 || b == 0x7F) {
            // Line breaks and tabs separate words; other controls just vanish.
            if (b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f') out += ' ';
            continue;
        }
        // C1 controls, U+0080..U+009F, are 0xC2 0x80..0x9F in UTF-8.
        if (b == 0xC2 && i + 1 < valid.size()) {
            const auto next = static_cast<unsigned char>(valid[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += valid[i];
    }
    std::string trimmed = trim_unicode_space(out);
    if (utf8::char_count(trimmed) > kTerminalTitleChars)
        trimmed = trim_unicode_space(utf8::cut_chars(trimmed, kTerminalTitleChars));
    return trimmed;
}

std::string window_title(const AppState& state, const std::string& window_id) {
    const Workspace* ws = state.active_workspace(window_id);
    if (!ws) return "korvix";
    if (ws->activePaneId) {
        if (const TerminalSession* session = state.terminal(*ws->activePaneId)) {
            const std::string shell_title = clean_terminal_title(session->title());
            if (!shell_title.empty()) return ws->name + " \u00B7 " + shell_title;
        }
    }
    return ws->name;
}

QString platform_window_title(const std::string& title) {
    QString text = QString::fromStdString(title);
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text;
}

// ---- Placeholder body ----

WorkspacePlaceholder::WorkspacePlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName("workspace-placeholder");
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void WorkspacePlaceholder::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setProperty("text", text_);
    update();
}

void WorkspacePlaceholder::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(to_qcolor(current_theme().muted));
    // Plain text: a workspace name is never markup.
    p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text_, Qt::ElideRight, std::max(0, width() - 32)));
}

// ---- Root ----

Root::Root(AppState& state, std::string window_id, QWidget* parent)
    : QWidget(parent), state_(state), window_id_(std::move(window_id)) {
    setObjectName("root");
    setProperty("windowId", QString::fromStdString(window_id_));
    QFont f = QApplication::font();
    f.setPixelSize(13);
    setFont(f);
    setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new WorkspacePlaceholder(this);
    layout->addWidget(placeholder_);
    layout->addWidget(new WindowBody(state_, window_id_, this), 1);

    observer_ = state_.observe([this] { request_sync(); });

    title_tick_.setInterval(kTitleTickMs);
    connect(&title_tick_, &QTimer::timeout, this, [this] { refresh_title(); });
    title_tick_.start();

    bounds_settle_.setSingleShot(true);
    bounds_settle_.setInterval(kBoundsSettleMs);
    connect(&bounds_settle_, &QTimer::timeout, this, [this] { record_bounds(); });

    request_sync();
}

Root::~Root() { state_.unobserve(observer_); }

void Root::handle_action(Action action) {
    state_.set_current_window(window_id_);
    switch (action) {
        case Action::NewTerminal: state_.add_terminal(); break;
        case Action::NewWorkspace: state_.add_workspace(); break;
        case Action::OpenSettings: state_.toggle_settings_page(); break;
        case Action::ToggleSidebar: state_.toggle_sidebar(); break;
        case Action::CloseTerminal:
            if (const Workspace* ws = state_.active_workspace(window_id_); ws && ws->activePaneId) {
                const std::string pane = *ws->activePaneId;  // the record may go away inside
                state_.close_pane(pane);
            }
            break;
        default: break;
    }
}

void Root::on_mouse_down() { state_.set_current_window(window_id_); }

void Root::on_window_activated() {
    if (window()->isActiveWindow()) state_.set_current_window(window_id_);
}

void Root::on_bounds_changed() { bounds_settle_.start(); }

void Root::flush_bounds() {
    if (!bounds_settle_.isActive()) return;
    bounds_settle_.stop();
    record_bounds();
}

void Root::record_bounds() {
    QWidget* w = window();
    // A minimized window reports no rectangle worth keeping (Windows gives -32000, -32000).
    if (!w->isVisible() || w->isMinimized()) return;
    const bool full = w->isFullScreen();
    const bool maximized = w->isMaximized() && !full;
    const QRect r = (maximized || full) ? w->normalGeometry() : w->geometry();
    if (!r.isValid()) return;
    WindowBounds b;
    b.x = r.x();
    b.y = r.y();
    b.width = r.width();
    b.height = r.height();
    b.maximized = maximized;
    state_.remember_bounds(false, window_id_, b);
}

void Root::refresh_title() {
    const std::string title = window_title(state_, window_id_);
    if (title == last_title_) return;
    last_title_ = title;
    window()->setWindowTitle(platform_window_title(title));
}

void Root::request_sync() {
    dirty_ = true;
    if (sync_posted_) return;
    sync_posted_ = true;
    // Never inside the operation that notified: the widget that started it may be on the stack.
    QMetaObject::invokeMethod(
        this,
        [this] {
            sync_posted_ = false;
            if (dirty_) sync();
        },
        Qt::QueuedConnection);
}

void Root::sync() {
    dirty_ = false;
    ++sync_count_;
    apply_theme_palette();
    refresh_title();
    const Workspace* ws = state_.active_workspace(window_id_);
    placeholder_->set_text(ws ? QString::fromStdString(ws->name) : QString());
    if (auto* body = findChild<WindowBody*>(QString(), Qt::FindDirectChildrenOnly)) {
        body->sync();
        placeholder_->setVisible(!body->shows_terminals());
        body->setVisible(body->shows_terminals());
    }
    update();
}

void Root::apply_theme_palette() {
    if (!theme_installed() || palette_theme_ == current_theme()) return;
    const Theme& t = current_theme();
    palette_theme_ = t;
    QPalette pal = window()->palette();
    const QColor bg = to_qcolor(t.background), text = to_qcolor(t.text);
    const QColor panel = to_qcolor(mix_colors(t.background, t.text, 0.07f));
    pal.setColor(QPalette::Window, panel);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, panel);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::Highlight, to_qcolor(t.accent));
    pal.setColor(QPalette::HighlightedText, to_qcolor(t.accent_text));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, to_qcolor(t.muted));
    pal.setColor(QPalette::Disabled, QPalette::Text, to_qcolor(t.muted));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, to_qcolor(t.muted));
    window()->setPalette(pal);
}

Root* Root::of(QWidget* widget) {
    if (!widget) return nullptr;
    QWidget* top = widget->window();
    if (auto* self = qobject_cast<Root*>(top)) return self;
    return top->findChild<Root*>(QString(), Qt::FindDirectChildrenOnly);
}

void Root::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.fillRect(rect(), to_qcolor(current_theme().background));
}

// ---- Capture-phase presses ----

namespace {

class PressCapture final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) && obj->isWidgetType()) {
            // Ignored presses travel up to the parents and pass here again; setting the same
            // current window twice is harmless.
            if (Root* root = Root::of(static_cast<QWidget*>(obj))) root->on_mouse_down();
        }
        return false;
    }
};

}  // namespace

void install_press_capture(QCoreApplication* app) {
    if (!app || app->property("korvixPressCapture").toBool()) return;
    app->installEventFilter(new PressCapture(app));
    app->setProperty("korvixPressCapture", true);
}

}  // namespace korvix
