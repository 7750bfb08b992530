/*
 * Builds one workspace row and keeps it in step with a WorkspaceRowModel. The constructor lays out
 * the name, a hidden holder for the rename field, the terminal count, a launch button hidden until
 * sync sees a parked workspace, and the dots button that toggles the workspace menu. sync returns
 * early when neither the model nor the rename field changed. Otherwise it updates ids, texts and
 * the styles that depend on active and menu_open. The press handlers record a click count that
 * on_click uses to choose between selecting and renaming, and as a drop target the row moves a
 * dragged pane into its workspace.
 */
#include "ui/sidebar/workspace_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace korvix {

namespace {
// The row's hover group: hovering any part of the row reveals the launch wrapper and, while the
// menu is closed, the dots.
const QString kRowGroup = QStringLiteral("ws-row");
// A separate group for the dots alone, so their icon changes colour only when the dots themselves
// are hovered.
const QString kDotsGroup = QStringLiteral("ws-dots");
}  // namespace

WorkspaceRow::WorkspaceRow(AppState& state, QWidget* parent) : Part(parent), state_(state) {
    set_hover_group(kRowGroup);
    setFixedHeight(static_cast<int>(kWorkspaceRowHeight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set_radius(kControlRadius);
    set_on_click([this] { on_click(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(static_cast<int>(0.5 * kRemPx), 0, static_cast<int>(0.25 * kRemPx), 0);
    layout->setSpacing(static_cast<int>(0.5 * kRemPx));

    name_ = new Part(this);
    name_->setObjectName(QStringLiteral("ws-name"));
    // The name and the holder share the stretch and may shrink to zero, so a long name or a wide
    // field never pushes the count and buttons out of the fixed-height row.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_->setMinimumWidth(0);
    layout->addWidget(name_, 1);

    holder_ = new QWidget(this);
    holder_->setObjectName(QStringLiteral("ws-rename-holder"));
    holder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    holder_->setMinimumWidth(0);
    auto* holder_layout = new QHBoxLayout(holder_);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    holder_->hide();
    layout->addWidget(holder_, 1);

    count_ = new Part(this);
    count_->set_font(12);
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(count_);

    launch_wrap_ = new Part(this);
    // Starts transparent and is revealed by hovering the row; it is also hidden until sync sees a
    // parked workspace.
    launch_wrap_->set_opacity(0);
    group_hover_reveal(launch_wrap_, kRowGroup);
    auto* launch_layout = new QHBoxLayout(launch_wrap_);
    launch_layout->setContentsMargins(0, 0, 0, 0);
    // Launching does not select the workspace: the button takes the press for itself.
    launch_ = icon_button_sized("ws-launch", Icon::Play, 22, 14, QStringLiteral("Launch terminals"), [this] {
        // The id is read from model_ when the button is pressed, so a row synced with a later
        // model acts on its current workspace.
        const std::string id = model_.workspace_id;
        state_.set_parked(id, false);
    });
    launch_layout->addWidget(launch_);
    launch_wrap_->hide();
    layout->addWidget(launch_wrap_);

    dots_ = new Part(this);
    dots_->set_hover_group(kDotsGroup);
    dots_->setFixedSize(22, 22);
    dots_->set_radius(0.25 * kRemPx);
    dots_->set_text_color(&Theme::muted);
    hover_text_color(dots_, &Theme::text);
    dots_->set_on_click([this] {
        const std::string id = model_.workspace_id;
        // Toggling means a second press on the dots closes the menu the first press opened.
        state_.toggle_popover(Popover::workspace_menu(id));
    });
    auto* dots_layout = new QHBoxLayout(dots_);
    dots_layout->setContentsMargins(0, 0, 0, 0);
    dots_layout->addWidget(icon(Icon::Dots, 16, &Theme::muted, &Theme::text, kDotsGroup), 0, Qt::AlignCenter);
    layout->addWidget(dots_);
}

void WorkspaceRow::sync(const WorkspaceRowModel& m, QWidget* rename_input) {
    // The rename field is taken only while this row's model says it is renaming; otherwise the row
    // shows its name.
    QWidget* input = m.renaming ? rename_input : nullptr;
    // Skipped only after the first sync: an equal model and the same shown field leave nothing on
    // screen to change.
    if (synced_ && m == model_ && input == shown_input_) return;
    const bool first = !synced_;
    synced_ = true;
    // The previous model lets the colour and dots styles below be reapplied only on the first sync
    // or when active or menu_open changed.
    const WorkspaceRowModel old = model_;
    model_ = m;

    const ElementId id(m.id_name(), m.index);
    // Names are compared first so that set_id runs only when the id really changes; the dots take
    // their index from menu_index(), the launch button from the row index.
    if (objectName() != QString::fromStdString(id.object_name())) set_id(id);
    const ElementId dots_id("ws-menu", m.menu_index());
    if (dots_->objectName() != QString::fromStdString(dots_id.object_name())) dots_->set_id(dots_id);
    const ElementId launch_id("ws-launch", m.index);
    if (launch_->objectName() != QString::fromStdString(launch_id.object_name())) launch_->set_id(launch_id);
    setProperty("workspaceId", QString::fromStdString(m.workspace_id));
    setProperty("active", m.active);

    // Plain text, drawn by the painter: a name is never markup.
    name_->set_text(QString::fromStdString(m.name));
    // The full name is kept as a property as well as the text of the name part.
    setProperty("fullText", QString::fromStdString(m.name));
    count_->set_text(QString::number(m.pane_count));

    if (first || old.active != m.active) {
        set_text_color(m.active ? &Theme::text : &Theme::muted);
        if (m.active) {
            // The active row keeps the hover colour as its background and has no hover effect;
            // inactive rows get the hover colour at 60% alpha.
            set_background(&Theme::hover);
            set_hover(HoverKind::None);
        } else {
            set_background({});
            hover_colors(this, ThemeColor(&Theme::hover).times_alpha(0.6f), &Theme::text);
        }
    }
    set_opacity(m.dimmed() ? 0.7 : 1.0);
    launch_wrap_->setVisible(m.parked);

    if (first || old.menu_open != m.menu_open) {
        // While the menu is open the dots stay fully visible and stop depending on row hover; when
        // it is closed they are transparent until the row is hovered.
        dots_->set_opacity(m.menu_open ? 1.0 : 0.0);
        dots_->set_group_hover(m.menu_open ? GroupHoverKind::None : GroupHoverKind::Reveal, kRowGroup);
    }

    if (input != shown_input_) {
        if (input) {
            // The field is moved into this row's holder only once; a later sync with the same
            // field just shows it again.
            if (input->parentWidget() != holder_) {
                input->setParent(holder_);
                holder_->layout()->addWidget(input);
            }
            input->show();
        }
        // When the field goes away it stays a child of the holder, hidden with it, until another
        // row's sync reparents it.
        shown_input_ = input;
    }
    name_->setVisible(!input);
    holder_->setVisible(input != nullptr);
    update();
}

// Every drag is accepted here; what a drop changes is left to the state.
bool WorkspaceRow::accepts_drag(const PaneDrag&) const { return true; }

void WorkspaceRow::set_drag_over(bool over) {
    if (over == drag_over_) return;
    drag_over_ = over;
    // The property and the accent border mark the row under a dragged pane; leaving clears the
    // border to width 0.
    setProperty("dragOver", over);
    if (over)
        set_border(&Theme::accent);
    else
        set_border({}, 0);
}

void WorkspaceRow::drop(const PaneDrag& drag) {
    // Its own workspace, a parked one or a pane that is gone: the state changes nothing.
    const std::string workspace = model_.workspace_id;
    state_.move_pane_to_workspace(drag.pane_id, workspace);
}

bool WorkspaceRow::inside_rename_field(const QMouseEvent& event) const {
    // The holder's geometry and the event position are both in row coordinates, so contains tells
    // whether the press landed on the field.
    return holder_->isVisible() && holder_->geometry().contains(event.position().toPoint());
}

void WorkspaceRow::mousePressEvent(QMouseEvent* event) {
    // A press on the rename field is the field's; it must not select (and so blur) it.
    if (inside_rename_field(*event)) {
        event->accept();
        return;
    }
    // Recorded before the base press handling so that on_click, run from the base class's click
    // handling, sees 1 for a single press.
    click_count_ = 1;
    Part::mousePressEvent(event);
}

void WorkspaceRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (inside_rename_field(*event)) {
        event->accept();
        return;
    }
    click_count_ = 2;
    // The double click goes through the same base press path as a press, so on_click runs again,
    // now with a count of 2.
    Part::mousePressEvent(event);
}

void WorkspaceRow::on_click() {
    const std::string id = model_.workspace_id;
    // Only a Select result selects the workspace; any other result opens the rename editor for it.
    if (row_click_action(click_count_, false) == RowClick::Select)
        state_.select_workspace(id);
    else
        state_.open_editor(EditTarget::workspace(id));
}

}  // namespace korvix
