#include "ui/panes/panes_area.h"

#include <QEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "state/app_state.h"
#include "ui/panes/pane_editor.h"
#include "ui/panes/panes_header.h"
#include "ui/panes/split_view.h"
#include "ui/text_input.h"
#include "ui/kit/theme_global.h"

namespace korvix {

PanesArea::PanesArea(AppState& state, PanesServices services, QWidget* parent)
    : QWidget(parent), state_(state), services_(std::move(services)) {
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
    split_->set_drag_hook([this](HeaderDragStage stage, const std::string& pane_id, QPoint global) {
        header_drag(stage, pane_id, global);
    });
    stack_->addWidget(settings_slot_);
    stack_->addWidget(empty_);
    stack_->addWidget(parked_);
    stack_->addWidget(split_);
    stack_->setCurrentWidget(empty_);
    column->addWidget(body, 1);

    header_->picker_anchor()->installEventFilter(this);
    split_->installEventFilter(this);
}

PanesArea::~PanesArea() {
    end_header_drag();
    // The cards live in the host; they go with the area.
    picker_.reset();
    editor_.reset();
    // Borrowed terminal views go back before the cells are deleted with this widget.
    split_->clear();
    if (settings_page_ && settings_page_->parentWidget() == settings_slot_) {
        settings_page_->hide();
        settings_page_->setParent(nullptr);
    }
}

QWidget* PanesArea::card_host() {
    if (services_.card_host)
        if (QWidget* host = services_.card_host()) return host;
    return window();
}

QWidget* PanesArea::picker_card() const { return picker_ ? picker_->card() : nullptr; }
QWidget* PanesArea::editor_card() const { return editor_ ? editor_->card() : nullptr; }

void PanesArea::set_settings_page(QWidget* page) {
    if (page == settings_page_) return;
    if (settings_page_ && settings_page_->parentWidget() == settings_slot_) {
        settings_page_->hide();
        settings_page_->setParent(nullptr);
    }
    settings_page_ = page;
    if (page) {
        settings_slot_->layout()->addWidget(page);
        page->show();
    }
}

void PanesArea::sync(const WindowViewModel& vm) {
    vm_ = vm;
    const PanesHeaderModel header = build_panes_header(vm);
    header_->sync(header);

    const auto banner = build_update_banner(vm.update_status, vm.is_first_window);
    if (banner) banner_->sync(*banner);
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
            parked_->sync(*vm.active_workspace, vm.remembered_folders);
            page = parked_;
            break;
        case PanesBody::Split: break;
    }
    if (stack_->currentWidget() != page) stack_->setCurrentWidget(page);

    // The layout picker, while this window has it open.
    if (header.picker_open) {
        if (!picker_) picker_ = std::make_unique<LayoutPicker>(state_, card_host());
        picker_->sync(vm.active_workspace->id, vm.active_workspace->layout);
    } else {
        picker_.reset();
    }

    // The pane editor, drawn from the cell of its pane.
    PaneCell* cell = body_ == PanesBody::Split && vm.pane_editor ? split_->cell_for(*vm.pane_editor) : nullptr;
    bool opened = false;
    if (cell) {
        if (!editor_ || editor_->pane_id() != cell->pane_id()) {
            editor_.reset();
            const PaneCellModel& m = cell->model();
            editor_ = std::make_unique<PaneEditorCard>(state_, vm.active_workspace->panes[m.index], m.index + 1,
                                                       card_host());
            opened = true;
        }
        editor_->sync(cell->model().color);
    } else {
        editor_.reset();
    }
    if (editor_cell_ != cell) {
        if (editor_cell_) editor_cell_->removeEventFilter(this);
        editor_cell_ = cell;
        if (cell) cell->installEventFilter(this);
    }
    place_cards();
    // The name field takes the focus once its card is placed and shown.
    if (opened) editor_->focus_name();
}

void PanesArea::place_cards() {
    if (picker_ && picker_->card()) {
        QWidget* host = picker_->card()->parentWidget();
        QWidget* anchor = header_->picker_anchor();
        FloatingPart* c = picker_->card();
        c->adjustSize();
        const QPoint at = anchor->mapTo(host, QPoint(anchor->width() - c->width(), 32));
        if (c->pos() != at) c->move(at);
        c->setVisible(anchor->isVisible());
        c->raise();
    }
    if (editor_ && editor_->card() && editor_cell_) {
        QWidget* host = editor_->card()->parentWidget();
        FloatingPart* c = editor_->card();
        c->adjustSize();
        const QPoint at = editor_cell_->mapTo(host, QPoint(PaneCell::kBorder + PaneEditorCard::kLeft,
                                                           PaneCell::kBorder + PaneEditorCard::kTop));
        if (c->pos() != at) c->move(at);
        c->setVisible(editor_cell_->isVisible());
        c->raise();
    }
}

bool PanesArea::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched == header_->picker_anchor() || watched == split_ || watched == editor_cell_) place_cards();
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void PanesArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_cards();
}

void PanesArea::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place_cards();
}

// ---- Header drags ----

void PanesArea::header_drag(HeaderDragStage stage, const std::string& pane_id, QPoint global) {
    switch (stage) {
        case HeaderDragStage::Start: {
            end_header_drag();
            PaneCell* source = split_->cell_for(pane_id);
            if (!source) return;
            const PaneCellModel& m = source->model();
            ghost_ = new DragGhost(QString::fromStdString(m.shown_name),
                                   pane_theme_color(m.color).resolve(current_theme()), card_host());
            ghost_->adjustSize();
            ghost_->show();
            [[fallthrough]];
        }
        case HeaderDragStage::Move: {
            if (ghost_) {
                QWidget* host = ghost_->parentWidget();
                ghost_->move(host->mapFromGlobal(global) + QPoint(12, 8));
                ghost_->raise();
            }
            PaneCell* over = split_->cell_at(global);
            if (over != drop_cell_) {
                if (drop_cell_) drop_cell_->set_drop_highlight(false);
                drop_cell_ = over;
                if (over) over->set_drop_highlight(true);
            }
            return;
        }
        case HeaderDragStage::Drop: {
            PaneCell* target = split_->cell_at(global);
            const std::string target_id = target ? target->pane_id() : std::string();
            end_header_drag();
            if (auto swap = swap_for_drop(pane_id, target_id)) state_.swap_panes(swap->first, swap->second);
            return;
        }
        case HeaderDragStage::Cancel: end_header_drag(); return;
    }
}

void PanesArea::end_header_drag() {
    if (drop_cell_) drop_cell_->set_drop_highlight(false);
    drop_cell_ = nullptr;
    if (ghost_) {
        ghost_->hide();
        ghost_->deleteLater();
    }
    ghost_ = nullptr;
}

}  // namespace korvix
