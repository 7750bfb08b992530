#include "ui/root.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "terminal/view/view.h"
#include "ui/overlay.h"
#include "ui/sidebar/sidebar.h"
#include "ui/terminal_launcher.h"
#include "ui/text_input.h"
#include "ui/window_body.h"

namespace korvix {

// ---- Title rules ----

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

Root::Root(AppState& state, std::string window_id, WindowServices services, QWidget* parent)
    : QWidget(parent), state_(state), window_id_(std::move(window_id)), services_(std::move(services)) {
    setObjectName("root");
    setProperty("windowId", QString::fromStdString(window_id_));
    QFont f = QApplication::font();
    f.setPixelSize(13);
    setFont(f);
    setAutoFillBackground(false);
    services_.desktop = complete_desktop(std::move(services_.desktop));

    overlay_ = new OverlayHost(this);
    overlay_->dismiss_layer()->set_on_press([this] { state_.close_popover_and_pane_editor(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new Sidebar(state_, services_, this, this);
    row->addWidget(sidebar_);

    panes_slot_ = new QWidget(this);
    panes_slot_->setObjectName("panes");
    auto* panes = new QVBoxLayout(panes_slot_);
    panes->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new WorkspacePlaceholder(panes_slot_);
    panes->addWidget(placeholder_);
    body_ = new WindowBody(state_, window_id_, panes_slot_);
    panes->addWidget(body_, 1);
    row->addWidget(panes_slot_, 1);

    settings_slot_ = new QWidget(this);
    settings_slot_->setObjectName("settings-page");
    settings_slot_->hide();
    row->addWidget(settings_slot_, 1);

    observer_ = state_.observe([this] { request_sync(); });
    // Focus entering a terminal of this window makes its pane the active one.
    connect(qApp, &QApplication::focusChanged, this, &Root::on_focus_changed);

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

void Root::on_mouse_down(QWidget* target) {
    state_.set_current_window(window_id_);
    // A press anywhere outside the focused text field takes the focus from it, so the field ends
    // (the rename) or applies (a settings text) as on any loss of focus; controls that take no
    // focus would leave it focused otherwise.
    auto* input = qobject_cast<TextInput*>(window()->focusWidget());
    if (input && target && target != input && !input->isAncestorOf(target) && isAncestorOf(input)) input->clearFocus();
}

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

WindowViewModel Root::build_view_model() const {
    return build_window_view_model(state_, window_id_, static_cast<float>(height()), focused_panes());
}

TextInput* Root::rename_input() const { return rename_ ? rename_->input.data() : nullptr; }

void Root::sync() {
    // A focus change or a state operation run from inside the sync only posts another one.
    if (syncing_) {
        request_sync();
        return;
    }
    syncing_ = true;
    dirty_ = false;
    ++sync_count_;
    apply_theme_palette();
    refresh_title();
    WindowViewModel vm = build_view_model();
    if (settle_held_rename(vm)) vm = build_view_model();
    // The rename field exists while this window renames one of its workspaces.
    if (!rename_ && vm.rename) {
        if (const Workspace* ws = vm.workspace(vm.rename->id)) {
            TextInput* input = new_rename_input(ws->name, this);
            input->setObjectName("rename-input");
            input->hide();
            const TextInput* sender = input;
            connect(input, &TextInput::text_event, this,
                    [this, sender](const TextInputEvent& event) { on_rename_event(sender, event); });
            rename_ = RenameEditor{*vm.rename, input};
            rename_fresh_ = true;
        }
    }
    sync_pane_editor(vm);
    sync_setting_inputs(vm);
    if (!vm_ || *vm_ != vm || rename_fresh_ || pane_editor_fresh_) {
        ++sync_changes_;
        sidebar_->setVisible(!vm.sidebar_hidden);
        sidebar_->sync(vm, rename_input());
        panes_slot_->setVisible(!vm.settings_open);
        settings_slot_->setVisible(vm.settings_open);
        body_->sync();
        const bool shows = body_->shows_terminals();
        placeholder_->set_text(vm.active_workspace ? QString::fromStdString(vm.active_workspace->name) : QString());
        placeholder_->setVisible(!shows);
        body_->setVisible(shows);
        overlay_->show_dismiss_layer(vm.shows_dismiss_layer());
        overlay_->restack();
        vm_ = std::move(vm);
    }
    take_focus_request();
    // Last, so that a terminal focused for the same change does not take it away again.
    if (rename_fresh_) {
        rename_fresh_ = false;
        if (TextInput* input = rename_input(); input && input->isVisibleTo(this)) input->setFocus(Qt::OtherFocusReason);
    }
    if (pane_editor_fresh_ && pane_editor_ && pane_editor_->name && pane_editor_->name->isVisibleTo(this)) {
        pane_editor_fresh_ = false;
        pane_editor_->name->setFocus(Qt::OtherFocusReason);
    }
    syncing_ = false;
}

bool Root::settle_held_rename(const WindowViewModel& vm) {
    if (!rename_) return false;
    if (!rename_->input) {
        rename_.reset();
        return false;
    }
    const HeldRename fate = held_rename_fate(rename_->target, vm, state_.editing());
    if (fate == HeldRename::Keep) return false;
    RenameEditor taken = std::move(*rename_);
    rename_.reset();
    const std::string text = taken.input->text();
    taken.input->deleteLater();
    switch (fate) {
        case HeldRename::Commit: state_.commit_rename(text, taken.target, false); return true;
        case HeldRename::RenameOnly: state_.rename_workspace(taken.target.id, text); return true;
        case HeldRename::Drop:
        case HeldRename::Keep: break;
    }
    return false;
}

void Root::on_rename_event(const TextInput* input, const TextInputEvent& event) {
    // An event of a field this window no longer holds (one replaced by another workspace's) must
    // not rename the workspace of the field that replaced it.
    if (!rename_ || rename_->input != input) return;
    switch (event.kind) {
        case TextInputEvent::Kind::Submit: end_rename(event.text, true); break;
        case TextInputEvent::Kind::Cancel: end_rename(std::nullopt, true); break;
        case TextInputEvent::Kind::Blurred: end_rename(event.text, false); break;
        case TextInputEvent::Kind::Changed:
        case TextInputEvent::Kind::Tab: break;
    }
}

void Root::end_rename(std::optional<std::string> text, bool refocus) {
    if (!rename_) return;
    RenameEditor taken = std::move(*rename_);
    rename_.reset();
    state_.commit_rename(std::move(text), taken.target, refocus);
    // The field is inside its own key or focus handler right now.
    if (taken.input) taken.input->deleteLater();
}

void Root::take_focus_request() {
    const std::optional<std::string> pane = state_.take_focus_request(window_id_);
    if (!pane) return;
    TerminalView* view = terminal_view_of(state_, *pane);
    if (view && view->window() == window() && window()->focusWidget() != view) view->setFocus(Qt::OtherFocusReason);
}

// ---- The pane editor's fields ----

void Root::sync_pane_editor(const WindowViewModel& vm) {
    if (pane_editor_ && vm.pane_editor == pane_editor_->pane_id && pane_editor_->name && pane_editor_->note) return;
    if (pane_editor_) {
        for (TextInput* input : {pane_editor_->name.data(), pane_editor_->note.data()})
            if (input) input->deleteLater();
        pane_editor_.reset();
        pane_editor_fresh_ = false;
    }
    if (!vm.pane_editor) return;
    // The pane's position in its workspace names it when it has no name of its own.
    const Workspace* ws = state_.workspace_of_pane(*vm.pane_editor);
    if (!ws) return;
    size_t n = 0;
    while (n < ws->panes.size() && ws->panes[n].id != *vm.pane_editor) ++n;
    if (n == ws->panes.size()) return;
    const Pane& pane = ws->panes[n];
    PaneEditorInputs inputs;
    inputs.pane_id = pane.id;
    inputs.name = new_pane_name_input(pane.name, n + 1, this);
    inputs.name->setObjectName("pane-name-input");
    inputs.note = new_pane_note_input(pane.note, this);
    inputs.note->setObjectName("pane-note-input");
    for (auto [input, is_name] : {std::pair{inputs.name.data(), true}, std::pair{inputs.note.data(), false}}) {
        input->hide();
        connect(input, &TextInput::text_event, this, [this, is_name, id = pane.id](const TextInputEvent& event) {
            on_pane_editor_event(is_name, id, event);
        });
    }
    pane_editor_ = std::move(inputs);
    pane_editor_fresh_ = true;
}

void Root::on_pane_editor_event(bool is_name_field, const std::string& pane_id, const TextInputEvent& event) {
    switch (event.kind) {
        case TextInputEvent::Kind::Changed:
            if (is_name_field) state_.set_pane_name(pane_id, event.text);
            else state_.set_pane_note(pane_id, event.text);
            break;
        case TextInputEvent::Kind::Tab:
            if (pane_editor_) {
                TextInput* other = is_name_field ? pane_editor_->note.data() : pane_editor_->name.data();
                if (other) other->setFocus(Qt::TabFocusReason);
            }
            break;
        case TextInputEvent::Kind::Submit:
        case TextInputEvent::Kind::Cancel: state_.close_editor(true); break;
        case TextInputEvent::Kind::Blurred: break;
    }
}

// ---- The settings page's text fields ----

namespace {

struct SettingField {
    const char* key;
    const char* placeholder;
};
constexpr SettingField kSettingFields[] = {
    {"shell", "Login shell"},
    {"start_directory", "Home folder"},
    {"custom_font", "Font name"},
};

const std::string& setting_value(const Settings& settings, std::string_view key) {
    if (key == "shell") return settings.terminal.shell;
    if (key == "start_directory") return settings.terminal.startDirectory;
    return settings.terminal.customFontFamily;
}

}  // namespace

TextInput* Root::setting_input(const std::string& key) const {
    auto it = setting_inputs_.find(key);
    return it == setting_inputs_.end() ? nullptr : it->second.data();
}

void Root::sync_setting_inputs(const WindowViewModel& vm) {
    if (!vm.settings_open || vm.settings_section != SettingsSection::Terminal) {
        for (auto& [key, input] : setting_inputs_)
            if (input) input->deleteLater();
        setting_inputs_.clear();
        return;
    }
    for (const SettingField& field : kSettingFields) {
        const std::string& value = setting_value(vm.settings, field.key);
        QPointer<TextInput>& input = setting_inputs_[field.key];
        if (input) {
            // Follows changes made elsewhere, but never overwrites what the user is typing.
            if (input->text() != value && window()->focusWidget() != input) input->set_text(value);
            continue;
        }
        input = new_setting_text_input(value, QString::fromLatin1(field.placeholder), this);
        input->setObjectName(QStringLiteral("setting-input:") + QString::fromLatin1(field.key));
        input->hide();
        connect(input, &TextInput::text_event, this, [this, key = std::string(field.key)](const TextInputEvent& event) {
            if (event.kind == TextInputEvent::Kind::Submit || event.kind == TextInputEvent::Kind::Blurred)
                state_.set_text_setting(key, event.text);
        });
    }
}

std::set<std::string> Root::focused_panes() const {
    std::set<std::string> out;
    QWidget* focus = window()->focusWidget();
    if (!focus) return out;
    for (const std::string& id : state_.terminal_ids()) {
        TerminalView* view = terminal_view_of(state_, id);
        if (view && (view == focus || view->isAncestorOf(focus))) {
            out.insert(id);
            break;
        }
    }
    return out;
}

void Root::on_focus_changed(QWidget* old, QWidget* now) {
    if (!now || now->window() != window()) return;
    for (const std::string& id : state_.terminal_ids()) {
        TerminalView* view = terminal_view_of(state_, id);
        if (!view || !(view == now || view->isAncestorOf(now))) continue;
        // A change inside the same terminal is no news.
        if (old && (view == old || view->isAncestorOf(old))) return;
        const Workspace* ws = state_.workspace_of_pane(id);
        if (ws && ws->activePaneId != id) state_.set_active_pane(id);
        else request_sync();  // the focused pane is part of the window's record
        return;
    }
    if (vm_ && !vm_->focused_panes.empty()) request_sync();
}

void Root::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window's height decides where menus open.
    request_sync();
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
            if (Root* root = Root::of(static_cast<QWidget*>(obj))) root->on_mouse_down(static_cast<QWidget*>(obj));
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
