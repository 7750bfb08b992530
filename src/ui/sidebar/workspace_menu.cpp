/*
 * Fills and places the floating card of a workspace menu. show_for stores the workspace's folder
 * and parked flag, rebuilds the card's children only when the menu model differs from the last
 * one, and asks the window's overlay to anchor the card to the row. The anchor callback picks
 * above or below from the host's height. rebuild replaces every layout item with either the delete
 * confirmation or the menu entries, then sizes the card from its layout. Each item's click goes to
 * run, which turns the entry's command into calls on the application state or the window services,
 * using the fields show_for stored.
 */
#include "ui/sidebar/workspace_menu.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

#include "ui/kit/overlay.h"

namespace korvix {

// Both this object and its card are children of the host, so both go when the host is destroyed;
// the width is fixed once here and rebuild only recomputes the height.
WorkspaceMenuCard::WorkspaceMenuCard(AppState& state, const WindowServices& services, QWidget* overlay_host)
    : QObject(overlay_host), state_(state), services_(services), host_(overlay_host) {
    card_ = ::korvix::card(overlay_host);
    card_->setObjectName(QStringLiteral("workspace-menu"));
    card_->setFixedWidth(static_cast<int>(kMenuCardWidth));
    card_->hide();
}

// The card goes with the host; the overlay forgets it on its own.
WorkspaceMenuCard::~WorkspaceMenuCard() = default;

void WorkspaceMenuCard::hide() {
    // The guard covers a card already destroyed with its host; releasing it first lets the overlay
    // stop tracking it before it is hidden.
    if (!card_) return;
    if (OverlayHost* overlay = OverlayHost::of(host_)) overlay->release(card_);
    card_->hide();
}

void WorkspaceMenuCard::show_for(const WorkspaceMenuModel& model, const Workspace& workspace, QWidget* row) {
    if (!card_ || !host_) return;
    // Stored on every call, not only on rebuild, because the model comparison can skip the rebuild
    // while RevealFolder and TogglePark read these two fields.
    folder_ = workspace.folder;
    parked_ = workspace.parked;
    if (!model_ || *model_ != model) rebuild(model);
    OverlayHost* overlay = OverlayHost::of(host_);
    if (!overlay) return;
    // The estimate comes from the model rather than the measured card, so the side is chosen from
    // the number of other windows and whether a folder is set.
    const float estimate = menu_height_estimate(model.other_windows, model.has_folder);
    // The callback holds a guarded pointer instead of this, so a host destroyed before the overlay
    // places the card reads as height 0 rather than a dangling widget.
    QPointer<QWidget> host = host_;
    overlay->anchor(card_, row, [host, estimate](const QRect& r, const QSize& size) {
        const float h = host ? static_cast<float>(host->height()) : 0.0f;
        // r is the row's rectangle as the overlay passes it; the card's x comes from the row's
        // right edge and its y from the row's top, on the chosen side.
        const bool above = menu_opens_above(static_cast<float>(r.top()), h, estimate);
        const CardPosition p = menu_card_position(static_cast<float>(r.top()), static_cast<float>(r.left() + r.width()),
                                                  static_cast<float>(size.height()), above);
        return QPoint(static_cast<int>(p.x), static_cast<int>(p.y));
    });
}

void WorkspaceMenuCard::rebuild(const WorkspaceMenuModel& model) {
    // Saved first so that run, called later from an item's click, reads this menu's workspace id.
    model_ = model;
    QLayout* layout = card_->layout();
    // The old items go later: one of them may be running its click handler right now.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Deleting the layout item frees only the layout's bookkeeping; its widget was already
        // scheduled with deleteLater.
        delete item;
    }
    // Style rules can tell the confirmation card from the menu by this property.
    card_->setProperty("confirming", model.confirming);
    if (model.confirming) {
        auto* box = new QWidget(card_);
        box->setObjectName(QStringLiteral("delete-confirmation"));
        auto* col = new QVBoxLayout(box);
        const int pad = static_cast<int>(0.75 * kRemPx);
        col->setContentsMargins(pad, pad, pad, pad);
        col->setSpacing(static_cast<int>(0.5 * kRemPx));
        auto* text = new Part(box);
        text->setObjectName(QStringLiteral("confirm-text"));
        text->set_word_wrap(true);
        text->set_text(QString::fromStdString(model.confirm_text));
        col->addWidget(text);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(static_cast<int>(0.5 * kRemPx));
        // The id is captured by value, and the popover is closed before the workspace is removed.
        const std::string id = model.workspace_id;
        buttons->addWidget(text_button("confirm-delete", QStringLiteral("Delete"), true, [this, id] {
            state_.close_popover();
            state_.remove_workspace(id);
        }));
        buttons->addWidget(
            text_button("cancel-delete", QStringLiteral("Cancel"), false, [this] { state_.close_popover(); }));
        buttons->addStretch(1);
        col->addLayout(buttons);
        layout->addWidget(box);
    } else {
        for (const WorkspaceMenuEntry& entry : model.entries) {
            switch (entry.kind) {
                case WorkspaceMenuEntry::Kind::Item: {
                    // An entry with an index gets an indexed element id; one without it gets the
                    // plain id.
                    const ElementId id = entry.index ? ElementId(entry.id, *entry.index) : ElementId(entry.id);
                    layout->addWidget(menu_item(id, QString::fromStdString(entry.label), entry.danger,
                                                [this, entry] { run(entry); }));
                    break;
                }
                case WorkspaceMenuEntry::Kind::Section:
                    layout->addWidget(section_label(QString::fromStdString(entry.label)));
                    break;
                case WorkspaceMenuEntry::Kind::FolderLine: {
                    auto* line = new Part(card_);
                    line->setObjectName(QStringLiteral("folder-line"));
                    line->set_padding(0.5 * kRemPx, 0, 0.5 * kRemPx, 0.25 * kRemPx);
                    line->set_font(11);
                    line->set_text_color(&Theme::muted);
                    // The ignored horizontal policy lets a long folder path shrink to the card's
                    // fixed width instead of widening the card.
                    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                    // A folder is one line cut with an ellipsis; the sentence in its place wraps.
                    line->set_word_wrap(!model.has_folder);
                    line->set_text(QString::fromStdString(entry.label));
                    layout->addWidget(line);
                    break;
                }
                case WorkspaceMenuEntry::Kind::Divider: {
                    // The wrapper holds the quarter-rem margins above and below the one-pixel
                    // line, so the spacing belongs to the divider.
                    auto* wrap = new QWidget(card_);
                    auto* wl = new QVBoxLayout(wrap);
                    const int m = static_cast<int>(0.25 * kRemPx);
                    wl->setContentsMargins(0, m, 0, m);
                    auto* line = new Part(wrap);
                    line->setFixedHeight(1);
                    line->set_background(&Theme::border);
                    wl->addWidget(line);
                    layout->addWidget(wrap);
                    break;
                }
            }
        }
    }
    // New children count in the size only once shown.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget()) w->show();
    // adjustSize() ignores a wrapped text's height outside a top-level window: ask the layout.
    layout->activate();
    const int width = card_->width();
    // Height for width covers wrapped text such as the confirmation or the no-folder sentence;
    // other layouts fall back to the size hint.
    card_->resize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : card_->sizeHint().height());
}

void WorkspaceMenuCard::run(const WorkspaceMenuEntry& entry) {
    // With no model yet the id is empty, and every command is passed that empty id.
    const std::string id = model_ ? model_->workspace_id : std::string();
    switch (entry.command) {
        // Rename, MoveTo, MoveToNew and Delete make no close_popover call here; the other commands
        // close the popover first.
        case MenuCommand::Rename: state_.open_editor(EditTarget::workspace(id)); break;
        case MenuCommand::ChooseFolder: {
            // The popover is closed before the dialog opens; the folder arrives later through the
            // callback, which keeps a state pointer and the id captured now.
            state_.close_popover();
            AppState* state = &state_;
            // The answer applies to the workspace it was asked for, whichever is selected by then.
            services_.desktop.choose_folder(card_ ? card_->window() : nullptr,
                                            QStringLiteral("Choose the project folder"),
                                            [state, id](std::optional<std::string> folder) {
                                                // A cancelled dialog or an empty path leaves the
                                                // folder as it is; only ClearFolder sets it to an
                                                // empty string.
                                                if (folder && !folder->empty())
                                                    state->set_workspace_folder(id, *folder);
                                            });
            break;
        }
        case MenuCommand::RevealFolder:
            // The folder comes from what show_for stored, not from the model.
            services_.desktop.reveal_folder(folder_);
            state_.close_popover();
            break;
        case MenuCommand::ClearFolder:
            state_.close_popover();
            state_.set_workspace_folder(id, "");
            break;
        case MenuCommand::TogglePark: {
            // The new value is the inverse of what show_for saw, so a parked workspace is unparked
            // and an active one is parked.
            const bool park = !parked_;
            state_.close_popover();
            state_.set_parked(id, park);
            break;
        }
        case MenuCommand::MoveTo: state_.move_workspace_to_window(id, entry.window); break;
        case MenuCommand::MoveToNew:
            // The services may leave this callback unset, and then the item does nothing.
            if (services_.move_to_new_window) services_.move_to_new_window(id);
            break;
        // Nothing is removed yet: this opens the confirm-delete popover for the same id, and the
        // Delete button of the confirming card does the removal.
        case MenuCommand::Delete: state_.open_popover(Popover::confirm_delete(id)); break;
    }
}

}  // namespace korvix
