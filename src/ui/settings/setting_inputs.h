#pragma once
// The settings text fields of one main window ("shell", "start_directory", "custom_font"): made
// while the window shows the Terminal section, kept while they show the stored value or hold the
// window's focus, made again from the stored value otherwise. Enter and a real loss of focus
// store the text; Escape puts the stored value back. The fields never change state themselves.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class QWidget;

namespace korvix {

class AppState;
class TextInput;
struct TextInputEvent;
struct WindowViewModel;

class SettingInputs final : public QObject {
    Q_OBJECT
public:
    // `host` is the window's root: new fields wait there, hidden, until the page places them.
    SettingInputs(AppState& state, QWidget* host);
    ~SettingInputs() override;

    // Brings the fields in line with the frame (settings shown, section, stored values).
    void sync(const WindowViewModel& vm);
    // key -> serial of the field held now, for the window's view model.
    std::map<std::string, uint64_t> handles() const;
    TextInput* input(std::string_view key) const;

private:
    struct Held {
        QPointer<TextInput> input;
        uint64_t serial = 0;
    };
    bool focused(const TextInput* input) const;
    void drop(const std::string& key, bool apply_typed_text);
    void on_event(const std::string& key, const TextInputEvent& event);

    AppState& state_;
    QPointer<QWidget> host_;
    std::map<std::string, Held> held_;
    uint64_t next_serial_ = 1;
};

}  // namespace korvix
