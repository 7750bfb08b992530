#pragma once
// The floating editor of a terminal's name, note and colour, and the update banner.
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ui/panes/panes_parts.h"
#include "viewmodel/panes_view.h"

class QVBoxLayout;

namespace korvix {

class AppState;

// The editor card of one pane, built inside a host (the window's floating layer). The two text
// fields belong to the window; the card only holds them while it shows them.
class PaneEditorCard {
public:
    static constexpr int kWidth = 320;
    static constexpr int kTop = 34;  // below the strip and the header
    static constexpr int kLeft = 8;

    PaneEditorCard(AppState& state, QWidget* host);
    ~PaneEditorCard();
    PaneEditorCard(const PaneEditorCard&) = delete;
    PaneEditorCard& operator=(const PaneEditorCard&) = delete;

    FloatingPart* card() const { return card_; }
    const std::string& pane_id() const { return *pane_id_; }
    void sync(const std::string& pane_id, std::optional<PaneColor> color, QWidget* name_field, QWidget* note_field);

private:
    void hold(QPointer<QWidget>& slot, QWidget* field, QVBoxLayout* place);

    AppState& state_;
    QPointer<FloatingPart> card_;
    std::shared_ptr<std::string> pane_id_ = std::make_shared<std::string>();
    QVBoxLayout* name_place_ = nullptr;
    QVBoxLayout* note_place_ = nullptr;
    QPointer<QWidget> name_field_;
    QPointer<QWidget> note_field_;
    Part* no_color_ = nullptr;
    IconPart* no_color_icon_ = nullptr;
    std::array<Part*, kPaneColorCount> swatches_{};
    std::optional<PaneColor> shown_color_;
    bool color_shown_ = false;
};

class UpdateBanner final : public RuledPart {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    UpdateBanner(AppState& state, QWidget* parent = nullptr);
    void sync(const UpdateBannerModel& model);

private:
    UpdateBannerModel model_;
    bool synced_ = false;
    Part* message_ = nullptr;
    Part* now_ = nullptr;
    Part* later_ = nullptr;
    Part* dismiss_ = nullptr;
};

}  // namespace korvix
