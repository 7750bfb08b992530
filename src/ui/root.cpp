#include "ui/root.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "state/system_ports.h"
#include "terminal/view/view.h"
#include "ui/kit/overlay.h"
#include "ui/kit/palette.h"
#include "ui/kit/parts.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/text_input.h"
#include "ui/kit/theme_global.h"
#include "ui/kit/window_bounds.h"
#include "ui/panes/panes_area.h"
#include "ui/settings/setting_inputs.h"
#include "ui/settings/settings_page.h"
#include "ui/sidebar/sidebar.h"
#include "ui/system_desktop.h"
#include "ui/terminal_launcher.h"
#include "viewmodel/settings_page.h"

namespace korvix {

// ---- Title rules ----

QString platform_window_title(const std::string& title) {
    QString text = QString::fromStdString(title);
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text;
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

    PanesServices panes;
    panes.terminal_view = [this](const std::string& pane_id) -> QWidget* { return terminal_view_of(state_, pane_id); };
    panes.reveal_folder = [reveal = services_.desktop.reveal_folder](const std::string& folder) {
        if (reveal) reveal(folder);
    };
    // Stateless, so it may run on the background pool.
    panes.is_directory = [](const std::string& path) { return SystemFileProbe().is_directory(path); };
    panes.overlay = overlay_;
    panes_ = new PanesArea(state_, std::move(panes), this);
    row->addWidget(panes_, 1);

    // The panes area shows the page as its body while the window's settings are open.
    setting_inputs_ = new SettingInputs(state_, this);
    settings_page_ = new SettingsPage(state_, services_, setting_inputs_, this);
    panes_->set_settings_page(settings_page_);

    observer_ = state_.observe([this] { request_sync(); });
    // New samples redraw the sidebar's resources panel.
    if (auto feed = state_.resource_feed()) {
        feed_ = feed;
        feed_observer_ = feed->observe([this] { request_sync(); });
    }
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

Root::~Root() {
    // Closing the window in ~QWidget moves the focus and reports it, after this part of the
    // object is gone: the report must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    state_.unobserve(observer_);
    if (auto feed = feed_.lock()) feed->unobserve(feed_observer_);
}

QWidget* Root::panes_slot() const { return panes_; }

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

void Root::on_mouse_down(QWidget* target, std::optional<QPointF> global) {
    state_.set_current_window(window_id_);
    // A press anywhere outside the focused text field takes the focus from it, so the field ends
    // (the rename) or applies (a settings text) as on any loss of focus; controls that take no
    // focus would leave it focused otherwise.
    auto* input = qobject_cast<TextInput*>(window()->focusWidget());
    if (!input || !target || target == input || input->isAncestorOf(target) || !isAncestorOf(input)) return;
    // The menu bar takes no keys: a menu opened from it gives them back to the field when it
    // closes, as it does to a terminal.
    if (qobject_cast<QMenuBar*>(target)) return;
    // The field passes its own presses on to its parents: such a press is still inside it.
    if (global && input->rect().contains(input->mapFromGlobal(*global).toPoint())) return;
    // So is a press elsewhere in the card that holds the field (a colour swatch of the pane
    // editor): the card is still being worked in, and its keys (Esc) must still reach the field.
    // A press the card's ground ignores reaches the window as well, so it counts by its place.
    for (QWidget* w = input->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (!qobject_cast<FloatingPart*>(w)) continue;
        if (w == target || w->isAncestorOf(target)) return;
        if (global && w->rect().contains(w->mapFromGlobal(*global).toPoint())) return;
        break;
    }
    input->clearFocus();
}

bool Root::on_key_event(QWidget* receiver, QEvent* event) {
    // A busy program reads a click and the keys typed right after it in one go, and delivers the
    // keys before the refresh the click asked for; that refresh may move the focus (the editor
    // closed, a pane revealed). It runs first, and the key goes where the focus now is.
    if (!sync_posted_ || !dirty_ || syncing_ || !receiver) return false;
    // Keys go to the window's focus, or to the window itself while nothing has it.
    const auto addressee = [this] {
        QWidget* focus = window()->focusWidget();
        return focus ? focus : window();
    };
    if (receiver != addressee()) return false;
    sync();
    QWidget* focus = addressee();
    if (focus == receiver) return false;
    QApplication::sendEvent(focus, event);
    return true;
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
    if (const auto b = bounds_to_remember(*window())) state_.remember_bounds(false, window_id_, *b);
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
    // The sync may hide or drop the field the user is typing in.
    const QPointer<TextInput> field = focused_field();
    apply_theme_palette();
    refresh_title();
    WindowViewModel vm = build_view_model();
    if (settle_held_rename(vm)) vm = build_view_model();
    const bool page_closed = vm_ && vm_->settings_open && !vm.settings_open;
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
    // The settings texts exist while this window shows the Terminal section; a field made again
    // changes the record, so the page places the new one.
    setting_inputs_->sync(vm);
    vm.setting_inputs = setting_inputs_->handles();
    if (!vm_ || *vm_ != vm || rename_fresh_ || pane_editor_fresh_) {
        ++sync_changes_;
        sidebar_->setVisible(!vm.sidebar_hidden);
        sidebar_->sync(vm, rename_input());
        if (vm.settings_open) settings_page_->sync(vm);
        const bool editor = pane_editor_ && vm.pane_editor == pane_editor_->pane_id;
        panes_->sync(vm, editor ? pane_editor_->name.data() : nullptr, editor ? pane_editor_->note.data() : nullptr);
        overlay_->show_dismiss_layer(vm.shows_dismiss_layer());
        overlay_->restack();
        vm_ = std::move(vm);
    }
    bool focus_placed = take_focus_request();
    // The settings page closed: the terminals are back in sight, and with no request the active
    // one takes the keyboard, unless the user is typing in a field that stays (the rename).
    if (page_closed && !focus_placed && !field_in_use()) {
        return_keyboard_from(nullptr);
        focus_placed = true;
    }
    // Last, so that a terminal focused for the same change does not take it away again.
    if (rename_fresh_) {
        rename_fresh_ = false;
        if (TextInput* input = rename_input(); input && input->isVisibleTo(this)) {
            input->setFocus(Qt::OtherFocusReason);
            focus_placed = true;
        }
    }
    if (pane_editor_fresh_ && pane_editor_ && pane_editor_->name && pane_editor_->name->isVisibleTo(this)) {
        pane_editor_fresh_ = false;
        pane_editor_->name->setFocus(Qt::OtherFocusReason);
        focus_placed = true;
    }
    const bool field_gone = (field && !holds_in_sight(field)) || field_hidden_;
    field_hidden_ = false;
    if (field_gone && !focus_placed) return_keyboard_from(field);
    syncing_ = false;
}

TextInput* Root::focused_field() const {
    auto* field = qobject_cast<TextInput*>(window()->focusWidget());
    return field && isAncestorOf(field) ? field : nullptr;
}

bool Root::holds_in_sight(const TextInput* field) const {
    if (!field || !field->isVisibleTo(this)) return false;
    if (field == rename_input()) return true;
    if (pane_editor_ && (field == pane_editor_->name || field == pane_editor_->note)) return true;
    for (const SettingFieldSpec& spec : kSettingFields)
        if (field == setting_input(std::string(spec.key))) return true;
    return false;
}

void Root::return_keyboard_from(TextInput* field) {
    // What it holds counts as left, unless Qt's own move of the keyboard reported that already.
    if (field && field->is_focused()) field->leave();
    const Workspace* ws = state_.active_workspace(window_id_);
    TerminalView* view = ws && ws->activePaneId ? terminal_view_of(state_, *ws->activePaneId) : nullptr;
    if (view && view->window() == window() && view->isVisibleTo(window()) && window()->focusWidget() != view)
        view->setFocus(Qt::OtherFocusReason);
}

bool Root::field_in_use() const {
    const TextInput* now = focused_field();
    return now && holds_in_sight(now);
}

void Root::leave_focused_field() {
    if (TextInput* field = focused_field()) field->leave();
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

bool Root::take_focus_request() {
    const std::optional<std::string> pane = state_.take_focus_request(window_id_, field_in_use());
    if (!pane) return false;
    TerminalView* view = terminal_view_of(state_, *pane);
    if (!view || view->window() != window()) return false;
    if (window()->focusWidget() != view) view->setFocus(Qt::OtherFocusReason);
    return true;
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
            if (is_name_field)
                state_.set_pane_name(pane_id, event.text);
            else
                state_.set_pane_note(pane_id, event.text);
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

TextInput* Root::setting_input(const std::string& key) const { return setting_inputs_->input(key); }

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
    // What counts is this window's own focus: switching windows or a popup leaves it where it was,
    // so coming back is no news. Qt reports the application's focus, so the window's own is kept
    // here, as seen when a change touched this window.
    const bool here = now && now->window() == window();
    if (!here && !(old && old->window() == window())) return;
    QWidget* before = window_focus_;
    window_focus_ = window()->focusWidget();
    if (here) {
        // Qt hands the keyboard on from a field that went out of sight to whatever comes next,
        // another terminal perhaps: that is no choice of the user's, and the sync puts it right.
        if (auto* field = qobject_cast<TextInput*>(old); field && isAncestorOf(field) && !field->isVisibleTo(this)) {
            field_hidden_ = true;
            request_sync();
            return;
        }
        for (const std::string& id : state_.terminal_ids()) {
            TerminalView* view = terminal_view_of(state_, id);
            if (!view || !(view == now || view->isAncestorOf(now))) continue;
            // A change inside the same terminal is no news.
            if (before && (view == before || view->isAncestorOf(before))) return;
            // Also when the pane is the active one already: the operation saves.
            state_.set_active_pane(id);
            return;
        }
    }
    // The focused pane is part of the window's record.
    if (vm_ && !vm_->focused_panes.empty()) request_sync();
}

void Root::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window's height decides where menus open.
    request_sync();
}

void Root::apply_theme_palette() {
    if (!theme_installed() || palette_theme_ == current_theme()) return;
    palette_theme_ = current_theme();
    window()->setPalette(themed_palette(current_theme(), window()->palette()));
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

// ---- Capture-phase presses and keys ----

namespace {

class PressCapture final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override {
        if (!obj->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // Ignored presses travel up to the parents and pass here again; setting the same
                // current window twice is harmless.
                if (Root* root = Root::of(static_cast<QWidget*>(obj)))
                    root->on_mouse_down(static_cast<QWidget*>(obj), static_cast<QMouseEvent*>(event)->globalPosition());
                return false;
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::InputMethod:
                if (Root* root = Root::of(static_cast<QWidget*>(obj)))
                    return root->on_key_event(static_cast<QWidget*>(obj), event);
                return false;
            default: return false;
        }
    }
};

}  // namespace

void install_press_capture(QCoreApplication* app) {
    if (!app || app->property("korvixPressCapture").toBool()) return;
    app->installEventFilter(new PressCapture(app));
    app->setProperty("korvixPressCapture", true);
}

}  // namespace korvix
