/*
 * Builds and keeps current the window's sidebar: a header with the hide button, the workspaces
 * heading with the new-workspace button, a scrolling list of workspace rows with the active
 * workspace's pane entries and a parked block, the resources panel, and a footer with the brand
 * mark, version and settings button. Every widget except rows and pane entries is made once in the
 * constructor; sync derives a SidebarModel from the window view model, always feeds the resources
 * panel, and returns early when the model, the open menu and the rename input match the last pass.
 * Rows are reused by workspace id and pane entries by position, and arrange reorders the list
 * layout only when the sequence of widgets changes. Clicks call AppState operations or optional
 * window services.
 */
#include "ui/sidebar/sidebar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/kit/icons.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/monitors/sidebar_resources.h"
#include "ui/sidebar/workspace_menu.h"
#include "ui/sidebar/workspace_row.h"

namespace korvix {

namespace {

// Converts rem to pixels, truncating toward zero.
int rem(double r) { return static_cast<int>(r * kRemPx); }

Part* text_part(QWidget* parent, const QString& text, int px, int weight = 400) {
    auto* p = new Part(parent);
    p->set_font(px, weight);
    p->set_text(text);
    return p;
}

}  // namespace

// ---- PaneEntry ----

PaneEntry::PaneEntry(AppState& state, QWidget* parent) : Part(parent), state_(state) {
    set_padding(0.5 * kRemPx, 0.25 * kRemPx, 0.5 * kRemPx, 0.25 * kRemPx);
    set_radius(kControlRadius);
    // The hover colour is drawn at 60% of its alpha.
    hover_background(this, ThemeColor(&Theme::hover).times_alpha(0.6f));
    set_on_click([this] {
        // The id is copied first, so the argument to reveal_pane does not refer into model_, which
        // a later sync replaces.
        const std::string id = model_.pane_id;
        state_.reveal_pane(id);
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The padding above is the part's contents margins; the layout adds none of its own.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rem(0.5));
    row->setAlignment(Qt::AlignTop);

    auto* swatch_holder = new QWidget(this);
    auto* sh = new QVBoxLayout(swatch_holder);
    // Drops the 10 px swatch 3 px below the row's top; the stretch under it keeps it from centring
    // vertically.
    sh->setContentsMargins(0, 3, 0, 0);
    swatch_ = new Part(swatch_holder);
    swatch_->setObjectName(QStringLiteral("pane-swatch"));
    swatch_->setFixedSize(10, 10);
    swatch_->set_radius(3);
    sh->addWidget(swatch_);
    sh->addStretch(1);
    row->addWidget(swatch_holder, 0, Qt::AlignTop);

    auto* lines = new QWidget(this);
    lines->setMinimumWidth(0);
    // Ignored horizontal policies let the text column take the width it is given instead of asking
    // for its text's width, so long names cannot widen the fixed-width sidebar.
    lines->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(lines);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    name_ = text_part(lines, QString(), 12, QFont::Medium);
    name_->setObjectName(QStringLiteral("pane-item-name"));
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    note_ = text_part(lines, QString(), 11);
    note_->setObjectName(QStringLiteral("pane-item-note"));
    note_->set_text_color(&Theme::muted);
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    col->addWidget(name_);
    col->addWidget(note_);
    row->addWidget(lines, 1);
}

void PaneEntry::sync(const PaneEntryModel& m) {
    // The first call always applies; later calls with an equal model change nothing.
    if (synced_ && m == model_) return;
    const bool first = !synced_;
    synced_ = true;
    const PaneEntryModel old = model_;
    model_ = m;
    const ElementId id("pane-item", m.index);
    // The id is reset only when the object name differs, so equal ids cost nothing.
    if (objectName() != QString::fromStdString(id.object_name())) set_id(id);
    setProperty("paneId", QString::fromStdString(m.pane_id));
    setProperty("active", m.active);
    // Active entries use the normal text colour, the rest muted; set only on the first sync or
    // when activity flips.
    if (first || old.active != m.active) set_text_color(m.active ? &Theme::text : &Theme::muted);
    name_->set_text(QString::fromStdString(m.label));
    note_->set_text(QString::fromStdString(m.note_line));
    // An empty note is hidden, so the entry shrinks to the name's line.
    note_->setVisible(!m.note_line.empty());
    if (first || old.color != m.color) {
        // A pane without a colour shows a hollow square.
        if (m.color) {
            swatch_->set_background(ThemeColor::pane(*m.color));
            swatch_->set_border({}, 0);
        } else {
            swatch_->set_background({});
            swatch_->set_border(&Theme::muted);
        }
        // The "filled" property follows whether the pane has a colour.
        swatch_->setProperty("filled", m.color.has_value());
    }
}

// ---- BrandMark ----

BrandMark::BrandMark(QWidget* parent) : Part(parent) {
    setObjectName(QStringLiteral("brand"));
    // Fixed at 90 x 14, drawn at 75% opacity until hovered.
    setFixedSize(90, 14);
    set_opacity(0.75);
    hover_opaque(this);
}

void BrandMark::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.setOpacity(current_opacity());
    // The device pixel ratio makes the tinted images render at screen resolution.
    const qreal dpr = devicePixelRatioF();
    // The wordmark follows the theme's text colour at 78% of its alpha.
    const Hsla wordmark = current_theme().text.with_alpha_factor(0.78f);
    // These two colours are the mark's own and do not follow the theme.
    const Hsla back{0.6024775f, 0.7184466f, 0.40392157f, 1.0f};
    const Hsla front{0.5125786f, 0.8502674f, 0.6333333f, 0.89f};
    // Painted in order, each over the last, all at the origin and the widget's full size.
    p.drawImage(QPointF(0, 0), tinted_asset("brand/wordmark.svg", size(), to_qcolor(wordmark), dpr));
    p.drawImage(QPointF(0, 0), tinted_asset("brand/icon-back.svg", size(), to_qcolor(back), dpr));
    p.drawImage(QPointF(0, 0), tinted_asset("brand/icon-front.svg", size(), to_qcolor(front), dpr));
}

// ---- Sidebar ----

Sidebar::Sidebar(AppState& state, const WindowServices& services, QWidget* overlay_host, QWidget* parent)
    : Part(parent), state_(state), services_(services) {
    setObjectName(QStringLiteral("sidebar"));
    // Fixed width; the sidebar stretches only vertically.
    setFixedWidth(static_cast<int>(kSidebarWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    set_background(&Theme::sidebar);
    set_border(&Theme::border);
    set_border_sides(Qt::RightEdge);

    auto* col = new QVBoxLayout(this);
    // Room for the 1 px right border.
    col->setContentsMargins(0, 0, 1, 0);
    col->setSpacing(0);

    // Header: the product name and the button that hides the sidebar.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sidebar-header"));
    header->setFixedHeight(40);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 0, rem(0.5), 0);
    hl->addWidget(text_part(header, QStringLiteral("korvix"), 13, QFont::DemiBold));
    hl->addStretch(1);
    hl->addWidget(icon_button("hide-sidebar", Icon::Sidebar,
                              QString::fromStdString(shortcut_tooltip("Hide sidebar", "B")),
                              [this] { state_.toggle_sidebar(); }));
    col->addWidget(header);

    // Heading of the list, with the button for a new workspace.
    auto* heading = new QWidget(this);
    auto* gl = new QHBoxLayout(heading);
    gl->setContentsMargins(rem(1), 0, rem(0.5), 0);
    Part* label = text_part(heading, QStringLiteral("Workspaces"), 12, QFont::Medium);
    label->set_text_color(&Theme::muted);
    gl->addWidget(label);
    gl->addStretch(1);
    gl->addWidget(icon_button("new-workspace", Icon::Plus,
                              QString::fromStdString(shortcut_tooltip("New workspace", "N")),
                              [this] { state_.add_workspace(); }));
    col->addWidget(heading);

    // The scrolling list.
    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("workspace-list"));
    list_->setFrameShape(QFrame::NoFrame);
    // Rows never scroll sideways; only the vertical bar appears, and only when needed.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setWidgetResizable(true);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->viewport()->setAutoFillBackground(false);
    // Made without a parent: setWidget makes the scroll area its owner.
    list_content_ = new QWidget();
    list_layout_ = new QVBoxLayout(list_content_);
    list_layout_->setContentsMargins(rem(0.5), rem(0.5), rem(0.5), rem(0.5));
    list_layout_->setSpacing(static_cast<int>(0.125 * kRemPx));
    // A trailing stretch keeps rows at the top; arrange re-adds it whenever it rebuilds the
    // layout.
    list_layout_->addStretch(1);
    list_->setWidget(list_content_);
    // setWidget turns the fill on, which would paint the palette's window colour over the sidebar's.
    list_content_->setAutoFillBackground(false);
    col->addWidget(list_, 1);

    // The active workspace's terminals: an indented column with a line on its left.
    entries_wrap_ = new QWidget(list_content_);
    entries_wrap_->setObjectName(QStringLiteral("pane-items"));
    auto* ew = new QVBoxLayout(entries_wrap_);
    // The 0.75 rem left indent sets the entries under their workspace row.
    ew->setContentsMargins(rem(0.75), static_cast<int>(0.125 * kRemPx), 0, rem(0.375));
    entries_block_ = new Part(entries_wrap_);
    entries_block_->set_border(&Theme::border);
    entries_block_->set_border_sides(Qt::LeftEdge);
    auto* eb = new QVBoxLayout(entries_block_);
    eb->setContentsMargins(rem(0.5), 0, 0, 0);
    eb->setSpacing(1);
    ew->addWidget(entries_block_);
    // Hidden until arrange places it after the active workspace's row.
    entries_wrap_->hide();

    // The parked block and its fold-out row.
    parked_block_ = new QWidget(list_content_);
    parked_block_->setObjectName(QStringLiteral("parked-block"));
    auto* pw = new QVBoxLayout(parked_block_);
    pw->setContentsMargins(0, rem(0.5), 0, 0);
    auto* line_block = new Part(parked_block_);
    line_block->set_border(&Theme::border);
    line_block->set_border_sides(Qt::TopEdge);
    auto* pl = new QVBoxLayout(line_block);
    // One pixel more than the top spacing, to clear the 1 px top border.
    pl->setContentsMargins(0, rem(0.5) + 1, 0, 0);
    parked_toggle_ = new Part(line_block);
    parked_toggle_->setObjectName(QStringLiteral("parked-toggle"));
    // The caret is given the same hover group name, so toggle text and caret change colour
    // together.
    parked_toggle_->set_hover_group(QStringLiteral("parked-toggle"));
    parked_toggle_->setFixedHeight(28);
    parked_toggle_->set_radius(kControlRadius);
    parked_toggle_->set_text_color(&Theme::muted);
    hover_text_color(parked_toggle_, &Theme::text);
    parked_toggle_->set_on_click([this] { state_.toggle_parked_list(); });
    auto* tl = new QHBoxLayout(parked_toggle_);
    tl->setContentsMargins(rem(0.5), 0, rem(0.5), 0);
    tl->setSpacing(static_cast<int>(0.375 * kRemPx));
    parked_caret_ = icon(Icon::CaretRight, 12, &Theme::muted, &Theme::text, QStringLiteral("parked-toggle"));
    tl->addWidget(parked_caret_);
    parked_label_ = text_part(parked_toggle_, QString(), 12, QFont::Medium);
    tl->addWidget(parked_label_, 1);
    pl->addWidget(parked_toggle_);
    pw->addWidget(line_block);
    // Shown by arrange only when there are parked workspaces.
    parked_block_->hide();

    // The resources panel goes here.
    resources_slot_ = new QWidget(this);
    resources_slot_->setObjectName(QStringLiteral("sidebar-resources"));
    auto* rl = new QVBoxLayout(resources_slot_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    resources_ = new SidebarResourcesPanel(
        [this](MonitorKind kind) {
            // The popout service is optional; without it a click on the panel does nothing.
            if (services_.open_popout) services_.open_popout(kind);
        },
        resources_slot_);
    rl->addWidget(resources_);
    col->addWidget(resources_slot_);

    // Footer: the brand mark, the version and the settings button.
    auto* footer = new Part(this);
    footer->setObjectName(QStringLiteral("sidebar-footer"));
    footer->setFixedHeight(36);
    footer->set_border(&Theme::border);
    footer->set_border_sides(Qt::TopEdge);
    auto* fl = new QHBoxLayout(footer);
    // The 1 px top margin clears the footer's top border.
    fl->setContentsMargins(rem(1), 1, rem(0.375), 0);
    fl->setSpacing(static_cast<int>(0.625 * kRemPx));
    auto* brand = new BrandMark(footer);
    brand->set_on_click([this] {
        if (services_.desktop.open_product_page) services_.desktop.open_product_page();
    });
    fl->addWidget(brand);
    // The version text is the KORVIX_VERSION string with a leading "v", joined at compile time.
    Part* version = text_part(footer, QStringLiteral("v" KORVIX_VERSION), 11);
    version->setObjectName(QStringLiteral("version"));
    version->set_text_color(&Theme::muted);
    fl->addWidget(version);
    fl->addStretch(1);
    fl->addWidget(icon_button("open-settings", Icon::Gear, QStringLiteral("Settings (Ctrl+Shift+,)"),
                              [this] { state_.toggle_settings_page(); }));
    col->addWidget(footer);

    // The menu card is handed the overlay host, not the sidebar, as the widget it is shown over.
    menu_ = new WorkspaceMenuCard(state_, services_, overlay_host);
}

Sidebar::~Sidebar() = default;

WorkspaceRow* Sidebar::row(const std::string& workspace_id) const {
    auto it = rows_.find(workspace_id);
    // Null for an id without a row.
    return it == rows_.end() ? nullptr : it->second;
}

void Sidebar::sync(const WindowViewModel& vm, QWidget* rename_input) {
    SidebarModel model = build_sidebar_model(vm);
    std::optional<WorkspaceMenuModel> menu_model;
    const WorkspaceRowModel* menu_row = nullptr;
    // Active rows are scanned before parked ones; if several had menu_open, the last one found
    // wins.
    for (const auto* list : {&model.rows, &model.parked_rows})
        for (const WorkspaceRowModel& r : *list)
            if (r.menu_open) menu_row = &r;
    // If the view model no longer has that workspace, no menu is shown.
    const Workspace* menu_ws = menu_row ? vm.workspace(menu_row->workspace_id) : nullptr;
    if (menu_ws) menu_model = build_workspace_menu(*menu_ws, menu_row->confirming, vm.window_ids, vm.window_id);

    // The panel follows every sample, also when nothing else changed.
    resources_->sync(sidebar_resources_input(vm));
    // The rename input is compared as a pointer, so handing a different input forces a full pass.
    if (model_ && *model_ == model && menu_model_ == menu_model && rename_input_ == rename_input) return;
    ++sync_changes_;

    // Rows, one per workspace id.
    std::map<std::string, WorkspaceRow*> rows;
    for (const auto* list : {&model.rows, &model.parked_rows}) {
        for (const WorkspaceRowModel& r : *list) {
            WorkspaceRow* row = this->row(r.workspace_id);
            // A row is reused when one exists for the id, else made inside the list content.
            if (!row) row = new WorkspaceRow(state_, list_content_);
            row->sync(r, rename_input);
            rows[r.workspace_id] = row;
        }
    }
    for (auto& [id, row] : rows_) {
        if (rows.count(id)) continue;
        // Rows whose workspace is gone are hidden now and deleted from the event loop rather than
        // inside this call.
        row->hide();
        row->deleteLater();
    }
    rows_ = std::move(rows);

    // The active workspace's terminals: entries by position, so switching workspaces reuses them.
    auto* eb = static_cast<QVBoxLayout*>(entries_block_->layout());
    // Entries only grow. Example: after five entries, a workspace with three syncs entries 0 to 2
    // and hides 3 and 4, keeping them for later.
    while (entries_.size() < model.entries.size()) {
        auto* entry = new PaneEntry(state_, entries_block_);
        eb->addWidget(entry);
        entries_.push_back(entry);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i < model.entries.size()) {
            entries_[i]->sync(model.entries[i]);
            entries_[i]->show();
        } else {
            entries_[i]->hide();
        }
    }

    // The parked block.
    parked_label_->set_text(QString::fromStdString(model.parked_label));
    // The caret points down while the parked list is unfolded.
    static_cast<IconPart*>(parked_caret_)->set_icon(model.parked_unfolded ? Icon::CaretDown : Icon::CaretRight);
    parked_toggle_->setProperty("unfolded", model.parked_unfolded);

    // The list is arranged before the menu card is placed, so the row handed to show_for already
    // sits in its final position.
    arrange(model);

    // The menu card of the row whose menu is open.
    if (menu_model && menu_ws) {
        menu_->show_for(*menu_model, *menu_ws, this->row(menu_ws->id));
    } else {
        menu_->hide();
    }

    // Stored last, so the next early-return check compares against what was just drawn.
    model_ = std::move(model);
    menu_model_ = std::move(menu_model);
    rename_input_ = rename_input;
}

void Sidebar::arrange(const SidebarModel& model) {
    std::vector<QWidget*> order;
    // Order: active rows, the entries block after the row at index entries_after, the parked
    // block, then parked rows. With rows a, b, c and entries_after 1 this gives a, b, entries, c.
    for (size_t i = 0; i < model.rows.size(); ++i) {
        // at() needs every id in rows_, which sync ensures by filling rows_ before calling
        // arrange.
        order.push_back(rows_.at(model.rows[i].workspace_id));
        if (model.entries_after == i) order.push_back(entries_wrap_);
    }
    if (model.parked_count > 0) order.push_back(parked_block_);
    for (const WorkspaceRowModel& r : model.parked_rows) order.push_back(rows_.at(r.workspace_id));

    if (order != order_) {
        while (QLayoutItem* item = list_layout_->takeAt(0)) delete item;
        for (QWidget* w : order) list_layout_->addWidget(w);
        list_layout_->addStretch(1);
        order_ = order;
    }
    // Rows are shown on every pass, including newly made ones.
    for (QWidget* w : order) w->show();
    // The entries and parked blocks follow the model even when the order itself did not change.
    entries_wrap_->setVisible(model.entries_after.has_value());
    parked_block_->setVisible(model.parked_count > 0);
}

}  // namespace korvix
