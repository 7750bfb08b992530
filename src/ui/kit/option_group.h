#pragma once
// Option groups (a row of options, at most one selected) and stepper buttons.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/parts.h"

namespace korvix {

// A surface-coloured strip of choice pills with the ids (key, 0..n-1), 26 px high with 0.75 rem
// sides, wrapping onto further lines when narrower than all of them; the selected one is "on" and
// weight 500. A click reports the option's position, selected
// or not.
class OptionGroup final : public Part {
    Q_OBJECT
public:
    OptionGroup(const std::string& key, const std::vector<QString>& labels, std::function<void(size_t)> on_pick,
                QWidget* parent = nullptr);

    // None selects nothing. Compares first, so a sync may call it every time.
    void set_selected(std::optional<size_t> index);
    std::optional<size_t> selected() const { return selected_; }
    size_t count() const { return buttons_.size(); }
    Part* button(size_t index) const { return index < buttons_.size() ? buttons_[index] : nullptr; }

private:
    std::vector<Part*> buttons_;
    std::optional<size_t> selected_;
};

// A 26 x 26 px button with a 14 px icon on the surface colour, the hover colour under the pointer.
Part* stepper_button(const ElementId& id, Icon icon, std::function<void()> on_click, QWidget* parent = nullptr);

}  // namespace korvix
