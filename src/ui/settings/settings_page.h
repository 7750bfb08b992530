#pragma once
// The settings page of a main window: a fixed left column (back button and the seven sections)
// and a scrolling content area that shows the selected section. Built once; sync() brings every
// control in line with one frame of the window and touches nothing that did not change. Every
// click calls one state operation; the page keeps no state of its own.
#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "model/settings.h"
#include "state/view_state.h"
#include "ui/kit/window_services.h"
#include "viewmodel/settings_page.h"

class QBoxLayout;
class QScrollArea;

namespace korvix {

class AppState;
class FieldSlot;
class OptionGroup;
class Part;
class SettingInputs;
class SettingRow;
class SettingsToggle;
struct WindowViewModel;

class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    // The state outlives the page; `inputs` are the window's settings fields (may be null: no fields).
    SettingsPage(AppState& state, WindowServices services, SettingInputs* inputs, QWidget* parent = nullptr);
    ~SettingsPage() override;

    void sync(const WindowViewModel& vm);

    QScrollArea* content() const { return content_; }
    SettingsSection shown_section() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* build_section(SettingsSection section);
    QWidget* build_row(const SettingRowSpec& row);
    QWidget* build_update_status();
    QWidget* build_about_blurb();
    QWidget* build_links();
    QWidget* build_reset();
    void run(const SettingControl* control);
    void choose_start_folder();

    AppState& state_;
    WindowServices services_;
    SettingInputs* inputs_ = nullptr;
    Settings drawn_;
    bool synced_ = false;
    SettingsSection shown_ = SettingsSection::Appearance;

    std::array<Part*, kSettingsNav.size()> nav_{};
    std::array<int, kSettingsNav.size()> nav_state_{};  // -1 unstyled, 0 plain, 1 selected
    QScrollArea* content_ = nullptr;
    QBoxLayout* content_margins_ = nullptr;
    std::array<QWidget*, kSettingsNav.size()> sections_{};

    std::map<std::string, SettingsToggle*> toggles_;
    std::map<std::string, OptionGroup*> options_;
    std::map<std::string, Part*> stepper_values_;
    std::map<std::string, FieldSlot*> fields_;
    // Rows shown only under some settings, with their spec.
    std::vector<std::pair<const SettingRowSpec*, QWidget*>> conditional_rows_;
    Part* status_text_ = nullptr;
    Part* install_ = nullptr;
    Part* reset_button_ = nullptr;
    QWidget* reset_confirm_ = nullptr;
};

}  // namespace korvix
