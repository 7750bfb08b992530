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

// The editor card of one pane, in the window's floating layer: the name and note fields and the
// colour swatches. The two fields belong to the window, which routes their events; the card only
// holds them while it shows them and gives them back when it goes.
class PaneEditorCard {
public:
    static constexpr int kWidth = 320;
    static constexpr int kTop = 34;  // below the strip and the header
    static constexpr int kLeft = 8;

    PaneEditorCard(AppState& state, std::string pane_id, QWidget* host);
    ~PaneEditorCard();
    PaneEditorCard(const PaneEditorCard&) = delete;
    PaneEditorCard& operator=(const PaneEditorCard&) = delete;

    FloatingPart* card() const { return card_; }
    const std::string& pane_id() const { return pane_id_; }
    void sync(std::optional<PaneColor> color, QWidget* name_field, QWidget* note_field);

private:
    void hold(QPointer<QWidget>& slot, QPointer<QWidget>& home, QWidget* field, QVBoxLayout* place);
    void give_back(QPointer<QWidget>& slot, QPointer<QWidget>& home);

    AppState& state_;
    std::string pane_id_;
    QPointer<FloatingPart> card_;
    QVBoxLayout* name_place_ = nullptr;
    QVBoxLayout* note_place_ = nullptr;
    QPointer<QWidget> name_field_, name_home_;
    QPointer<QWidget> note_field_, note_home_;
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
