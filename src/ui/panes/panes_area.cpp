/*
 * Hosts a window's panes area: a column of header, update banner and a stacked body whose pages
 * are the settings slot, the empty state, the parked view and the split view. sync() builds the
 * header and banner models from the window's view model, picks the body page through
 * choose_panes_body, and opens or closes the layout picker and pane editor cards in the overlay
 * host, anchoring each to a widget with a placement function. Whatever the area borrows (terminal
 * views, the settings page, the editor's fields, overlay cards) is handed back in the destructor
 * before the child widgets are deleted.
 */
#include "ui/panes/panes_area.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "state/app_state.h"
#include "ui/kit/overlay.h"
#include "ui/panes/pane_editor.h"
#include "ui/panes/panes_header.h"
#include "ui/panes/split_view.h"

namespace korvix {

PanesArea::PanesArea(AppState& state, PanesServices services, QWidget* parent)
    : QWidget(parent), state_(state), services_(std::move(services)), overlay_(services_.overlay) {
    setObjectName(QStringLiteral("panes"));
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new PanesHeader(state_, this);
    column->addWidget(header_);
    banner_ = new UpdateBanner(state_, this);
    banner_->hide();
    column->addWidget(banner_);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("panes-body"));
    stack_ = new QStackedLayout(body);
    stack_->setContentsMargins(0, 0, 0, 0);
    settings_slot_ = new QWidget(body);
    settings_slot_->setObjectName(QStringLiteral("settings-slot"));
    auto* slot_layout = new QVBoxLayout(settings_slot_);
    slot_layout->setContentsMargins(0, 0, 0, 0);
    empty_ = new EmptyState(state_, body);
    parked_ = new ParkedView(state_, services_.is_directory, services_.reveal_folder, body);
    split_ = new SplitView(state_, services_.terminal_view, services_.reveal_folder, body);
    stack_->addWidget(settings_slot_);
    stack_->addWidget(empty_);
    stack_->addWidget(parked_);
    stack_->addWidget(split_);
    stack_->setCurrentWidget(empty_);
    column->addWidget(body, 1);
}

PanesArea::~PanesArea() {
    // The cards live in the window's floating layer; they go with the area.
    if (picker_ && overlay_) overlay_->release(picker_->card());
    if (editor_ && overlay_) overlay_->release(editor_->card());
    picker_.reset();
    editor_.reset();
    // Borrowed terminal views go back before the cells are deleted with this widget.
    split_->clear();
    // The page goes back to the parent it had before set_settings_page, unless it has already been
    // moved elsewhere; left in the slot, it would be deleted with this widget.
    if (settings_page_ && settings_slot_->isAncestorOf(settings_page_)) {
        settings_page_->hide();
        settings_page_->setParent(settings_home_);
    }
}

QWidget* PanesArea::picker_card() const { return picker_ ? picker_->card() : nullptr; }
QWidget* PanesArea::editor_card() const { return editor_ ? editor_->card() : nullptr; }

void PanesArea::set_settings_page(QWidget* page) {
    if (page == settings_page_) return;
    if (settings_page_ && settings_slot_->isAncestorOf(settings_page_)) {
        settings_page_->hide();
        settings_page_->setParent(settings_home_);
    }
    settings_page_ = page;
    // The home is recorded before addWidget reparents the page into the slot.
    settings_home_ = page ? page->parentWidget() : nullptr;
    if (page) {
        settings_slot_->layout()->addWidget(page);
        page->show();
    }
}

void PanesArea::sync(const WindowViewModel& vm, QWidget* name_field, QWidget* note_field) {
    const PanesHeaderModel header = build_panes_header(vm);
    header_->sync(header);

    const auto banner = build_update_banner(vm.update_status, vm.is_first_window);
    if (banner) banner_->sync(*banner);
    // setVisible is called only on a change; isVisibleTo(this) judges the banner relative to the
    // area, whether or not the area itself is on screen.
    if (banner_->isVisibleTo(this) != banner.has_value()) banner_->setVisible(banner.has_value());

    body_ = choose_panes_body(vm);
    // The cells follow the active workspace even behind the settings page, so closing the page
    // shows the terminals again without moving a view.
    split_->sync(vm);
    QWidget* page = split_;
    switch (body_) {
        case PanesBody::SettingsPage: page = settings_slot_; break;
        case PanesBody::NoWorkspace:
        case PanesBody::NoPanes:
            empty_->sync(korvix::empty_state(body_));
            page = empty_;
            break;
        case PanesBody::Parked:
            // The last argument is true when the parked page was not already showing, which makes
            // the parked view re-check its folders.
            parked_->sync(*vm.active_workspace, vm.remembered_folders, stack_->currentWidget() != parked_);
            page = parked_;
            break;
        case PanesBody::Split: break;
    }
    if (stack_->currentWidget() != page) stack_->setCurrentWidget(page);

    OverlayHost* overlay = overlay_;
    // The layout picker, while this window has it open: 32 px below its anchor, flush right.
    if (header.picker_open && overlay) {
        if (!picker_) {
            picker_ = std::make_unique<LayoutPicker>(state_, overlay->host());
            picker_->card()->adjustSize();
            // For example, with an anchor at x=500 and width 28 and a card 240 wide, the card
            // lands at x=288, so its right edge meets the anchor's, and 32 px below the anchor's
            // top.
            overlay->anchor(picker_->card(), header_->picker_anchor(), [](const QRect& anchor, const QSize& size) {
                return QPoint(anchor.x() + anchor.width() - size.width(), anchor.y() + 32);
            });
        }
        // This dereferences active_workspace, so picker_open must only be set while a workspace is
        // active.
        picker_->sync(vm.active_workspace->id, vm.active_workspace->layout);
    } else if (picker_) {
        if (overlay) overlay->release(picker_->card());
        picker_.reset();
    }

    // The pane editor, hanging from the cell of its pane: 8 px in, below the strip and header.
    PaneCell* cell = body_ == PanesBody::Split && vm.pane_editor ? split_->cell_for(*vm.pane_editor) : nullptr;
    // A card belongs to one pane id, so switching the edited pane closes this card and makes a new
    // one.
    if (editor_ && (!cell || editor_->pane_id() != cell->pane_id())) {
        if (overlay) overlay->release(editor_->card());
        editor_.reset();
    }
    if (cell && overlay) {
        const bool fresh = !editor_;
        if (fresh) editor_ = std::make_unique<PaneEditorCard>(state_, cell->pane_id(), overlay->host());
        editor_->sync(cell->model().color, name_field, note_field);
        // The anchor is set only when the card is created; later syncs reuse it.
        if (fresh)
            overlay->anchor(editor_->card(), cell, [](const QRect& anchor, const QSize&) {
                // For example, a cell at (100, 50) puts the card at (100+1+8, 50+1+34) = (109,
                // 85), just inside the border and below the strip and header.
                return anchor.topLeft() +
                       QPoint(PaneCell::kBorder + PaneEditorCard::kLeft, PaneCell::kBorder + PaneEditorCard::kTop);
            });
    }
}

}  // namespace korvix
