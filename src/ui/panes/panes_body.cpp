/*
 * Implements two of the body's pages. EmptyState shows a title, a text and one action button whose
 * click adds either a workspace or a terminal, as the last synced model says. ParkedView lists a
 * parked workspace's panes with colour, name, note and remembered folder, under a launch button
 * that unparks the workspace. Whether each folder exists is probed on a background pool through
 * QFutureWatcher, the answers are fed back into checks_, and rows are rebuilt only when an answer
 * changes what is shown. Click lambdas read pointer-held values (the add choice, workspace id,
 * can-launch flag) that sync() rewrites, so nothing has to be reconnected.
 */
#include "ui/panes/panes_body.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "state/app_state.h"

namespace korvix {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- Empty state ----

EmptyState::EmptyState(AppState& state, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("empty-state"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(64, 0, 64, 0);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(svg_icon(Icon::TerminalWindow, 32, &Theme::muted, this), 0, Qt::AlignLeft);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new TextBlock({}, 15, QFont::DemiBold, &Theme::text, this);
    title_->setObjectName(QStringLiteral("empty-title"));
    text_ = new TextBlock({}, 13, QFont::Normal, &Theme::muted, this);
    text_->setObjectName(QStringLiteral("empty-text"));
    text_->set_max_text_width(420);
    texts->addWidget(title_, 0, Qt::AlignLeft);
    texts->addWidget(text_, 0, Qt::AlignLeft);
    column->addLayout(texts);
    // The lambda copies the pointer, not the flag, so it reads whatever the latest sync() stored.
    auto adds = adds_workspace_;
    action_ = text_button(
        "empty-action", {}, true,
        [&state, adds] {
            if (*adds)
                state.add_workspace();
            else
                state.add_terminal();
        },
        this);
    column->addWidget(action_, 0, Qt::AlignLeft);
    column->addStretch(1);
}

void EmptyState::sync(const EmptyStateModel& m) {
    // An empty title means nothing has been shown yet, so a model equal to the default is still
    // applied once.
    if (m == model_ && !title_->text().isEmpty()) return;
    model_ = m;
    *adds_workspace_ = m.adds_workspace;
    title_->set_text(qs(m.title));
    text_->set_text(qs(m.text));
    action_->set_text(qs(m.action));
    // The width is fixed again after each text change, so the button fits its new label.
    action_->setFixedWidth(action_->sizeHint().width());
}

// ---- Parked view ----

ParkedView::ParkedView(AppState& state, FolderProbe is_directory, std::function<void(const std::string&)> reveal_folder,
                       QWidget* parent)
    : QScrollArea(parent),
      state_(state),
      is_directory_(std::move(is_directory)),
      reveal_folder_(std::move(reveal_folder)) {
    setObjectName(QStringLiteral("parked-view"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // Both the viewport and the scroll area stay unfilled so the window's background shows
    // through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("parked-content"));
    content_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(48, 40, 48, 40);
    column->setSpacing(16);

    title_ = new TextBlock({}, 18, QFont::DemiBold, &Theme::text, content_);
    title_->setObjectName(QStringLiteral("parked-title"));
    column->addWidget(title_, 0, Qt::AlignLeft);
    auto* text = new TextBlock(QStringLiteral("Parked. Its terminals are stopped, so it costs nothing. Names, notes, "
                                              "colors and folders are kept, and every terminal starts again where it "
                                              "left off."),
                               13, QFont::Normal, &Theme::muted, content_);
    text->set_max_text_width(480);
    column->addWidget(text, 0, Qt::AlignLeft);

    launch_ = new Part(content_);
    launch_->set_id("launch");
    launch_->setFixedHeight(30);
    launch_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    launch_->set_radius(kControlRadius);
    launch_->set_background(&Theme::accent);
    launch_->set_text_color(&Theme::accent_text);
    hover_background_dimmed(launch_, &Theme::accent);
    auto id = workspace_id_;
    auto can_launch = can_launch_;
    launch_->set_on_click([&state, id, can_launch] {
        // The button stays clickable even when launching is not allowed; the click then does
        // nothing.
        if (*can_launch) state.set_parked(*id, false);
    });
    auto* launch_row = new QHBoxLayout(launch_);
    launch_row->setContentsMargins(12, 0, 12, 0);
    launch_row->setSpacing(8);
    launch_row->addWidget(svg_icon(Icon::Play, 14, &Theme::accent_text, launch_), 0, Qt::AlignVCenter);
    launch_label_ = new Part(launch_);
    launch_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    launch_row->addWidget(launch_label_);
    column->addWidget(launch_, 0, Qt::AlignLeft);

    list_ = new RuledPart(content_);
    list_->setObjectName(QStringLiteral("parked-list"));
    list_->set_top_rule(&Theme::border);
    list_->setMaximumWidth(640);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    list_rows_ = new QVBoxLayout(list_);
    list_rows_->setContentsMargins(0, 1, 0, 0);
    list_rows_->setSpacing(0);
    column->addSpacing(8);
    // As wide as the view allows, up to its maximum, kept to the left.
    auto* list_row = new QHBoxLayout;
    list_row->setContentsMargins(0, 0, 0, 0);
    list_row->addWidget(list_, 1);
    // The zero stretch after the list keeps the list on the left once it reaches its 640 px
    // maximum.
    list_row->addStretch(0);
    column->addLayout(list_row);
    column->addStretch(1);
    setWidget(content_);
    // setWidget gives the content a background of its own; the view shows the window's.
    content_->setAutoFillBackground(false);
}

ParkedView::~ParkedView() { *alive_ = false; }

void ParkedView::sync(const Workspace& workspace, const std::map<std::string, std::string>& remembered,
                      bool shown_again) {
    *workspace_id_ = workspace.id;
    // Folders are probed again when the page is shown anew or the workspace changes; otherwise
    // answers from earlier checks stand.
    const bool recheck = shown_again || workspace.id != workspace_.id;
    if (synced_ && !recheck && workspace == workspace_ && remembered == remembered_) return;
    synced_ = true;
    if (recheck) checks_.new_round();
    workspace_ = workspace;
    remembered_ = remembered;
    for (const Pane& pane : workspace.panes)
        if (auto it = remembered.find(pane.id); it != remembered.end() && !it->second.empty()) check_later(it->second);
    rebuild_rows();
}

void ParkedView::check_later(const std::string& path) {
    // A path that checks_ declines to begin is not probed again. Without a probe, every folder
    // counts as missing.
    if (!checks_.begin(path)) return;
    if (!is_directory_) {
        checks_.finish(path, false);
        return;
    }
    // The check may hang (an unreachable drive): it runs on the pool, the answer comes back here.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path] {
        const bool is_folder = watcher->result();
        watcher->deleteLater();
        check_done(path, is_folder);
    });
    // The probe is captured by value, so the pool thread never touches a member of this view.
    watcher->setFuture(QtConcurrent::run([probe = is_directory_, path] { return probe(path); }));
}

void ParkedView::check_done(const std::string& path, bool is_folder) {
    // Until an answer comes, a folder counts as missing.
    const bool before = checks_.known(path).value_or(false);
    checks_.finish(path, is_folder);
    if (before != is_folder) rebuild_rows();
}

void ParkedView::rebuild_rows() {
    // The predicate treats folders still being checked as missing.
    ParkedViewModel m = build_parked_view(workspace_, remembered_,
                                          [this](const std::string& p) { return checks_.known(p).value_or(false); });
    *can_launch_ = m.can_launch;
    title_->set_text(qs(m.title));
    launch_label_->set_text(qs(m.launch_label));
    // The width comes from the inner layout's hint, the icon and label plus 12 px margins on each
    // side, so the button hugs its label.
    launch_->setFixedWidth(launch_->layout()->sizeHint().width());
    // The title and launch label are always refreshed. Row widgets are rebuilt only when the rows
    // differ or the layout does not hold one widget per row.
    if (m.rows == model_.rows && list_rows_->count() == static_cast<int>(m.rows.size())) {
        model_ = std::move(m);
        return;
    }
    model_ = std::move(m);
    // takeAt(0) repeats until the layout is empty. Each widget is hidden at once and deleted later
    // by the event loop.
    while (QLayoutItem* item = list_rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (size_t i = 0; i < model_.rows.size(); ++i) {
        const ParkedRow& r = model_.rows[i];
        auto* row = new RuledPart(list_);
        row->setObjectName(QString::fromStdString(ElementId("parked-row", i).object_name()));
        row->set_bottom_rule(&Theme::border);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 12, 0, 12);
        h->setSpacing(12);
        // The dot sits in a box with a 4 px top margin and a stretch below it, so it stays near
        // the name's line when a note or folder makes the row taller.
        auto* dot_box = new QWidget(row);
        auto* dot_column = new QVBoxLayout(dot_box);
        dot_column->setContentsMargins(0, 4, 0, 0);
        auto* dot = new ColorDot(dot_box);
        dot->set_color(r.color);
        dot_column->addWidget(dot);
        dot_column->addStretch(1);
        h->addWidget(dot_box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new Part(row);
        name->setObjectName(QStringLiteral("parked-name"));
        name->set_font(13, QFont::Medium);
        name->set_text(qs(r.name));
        // An ignored horizontal policy lets a long name be cut short instead of widening the row.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        name->setFixedHeight(name->sizeHint().height());
        texts->addWidget(name);
        if (r.note) {
            auto* note = new TextBlock(qs(*r.note), 12, QFont::Normal, &Theme::muted, row);
            note->setObjectName(QStringLiteral("parked-note"));
            texts->addWidget(note);
        }
        if (r.folder) {
            auto* folder = new Part(row);
            folder->setObjectName(QStringLiteral("parked-folder-text"));
            folder->set_font(11);
            folder->set_text_color(&Theme::muted);
            folder->set_text(qs(*r.folder));
            folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            folder->setFixedHeight(folder->sizeHint().height());
            texts->addWidget(folder);
        }
        h->addLayout(texts, 1);
        if (r.folder) {
            // The reveal callback and the path are copied into the button's lambda. A null
            // callback makes the click do nothing.
            auto reveal = reveal_folder_;
            const std::string path = *r.folder;
            h->addWidget(
                icon_button_sized(
                    ElementId("parked-folder", i), Icon::FolderOpen, 22, 14, QStringLiteral("Show folder in Explorer"),
                    [reveal, path] {
                        if (reveal) reveal(path);
                    },
                    row),
                0, Qt::AlignTop);
        }
        list_rows_->addWidget(row);
        row->show();
    }
}

}  // namespace korvix
