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
class TextInput;
struct TextInputEvent;

// The editor card of one pane, built inside a host (the window's floating layer): the name and
// note fields, whose every change applies at once, and the colour swatches.
class PaneEditorCard {
public:
    static constexpr int kWidth = 320;
    static constexpr int kTop = 34;  // below the strip and the header
    static constexpr int kLeft = 8;

    // `position` is the pane's 1-based place in its workspace (the name field's placeholder).
    PaneEditorCard(AppState& state, const Pane& pane, size_t position, QWidget* host);
    ~PaneEditorCard();
    PaneEditorCard(const PaneEditorCard&) = delete;
    PaneEditorCard& operator=(const PaneEditorCard&) = delete;

    FloatingPart* card() const { return card_; }
    const std::string& pane_id() const { return pane_id_; }
    TextInput* name_field() const { return name_; }
    TextInput* note_field() const { return note_; }
    void sync(std::optional<PaneColor> color);
    // Gives the name field the keyboard focus (once the card is placed and shown).
    void focus_name();

private:
    // Changes apply at once; Tab goes to the other field; Enter, Ctrl+Enter and Esc close.
    static void on_field_event(AppState& state, const std::string& pane_id, bool name_field,
                               const QPointer<TextInput>& other, const TextInputEvent& event);

    AppState& state_;
    std::string pane_id_;
    QPointer<FloatingPart> card_;
    QPointer<TextInput> name_;
    QPointer<TextInput> note_;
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
