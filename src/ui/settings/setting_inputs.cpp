#include "ui/settings/setting_inputs.h"

#include <QApplication>

#include "state/app_state.h"
#include "ui/kit/text_input.h"
#include "viewmodel/settings_page.h"
#include "viewmodel/window_view_model.h"

namespace korvix {

SettingInputs::SettingInputs(AppState& state, QWidget* host) : QObject(host), state_(state), host_(host) {}

SettingInputs::~SettingInputs() {
    for (auto& [key, held] : held_)
        if (held.input) {
            QObject::disconnect(held.input, nullptr, this, nullptr);
            held.input->deleteLater();
        }
}

bool SettingInputs::focused(const TextInput* input) const {
    return input && input->window() && input->window()->focusWidget() == input;
}

void SettingInputs::sync(const WindowViewModel& vm) {
    const bool wanted = wants_setting_fields(vm.settings_open, vm.settings_section);
    for (const SettingFieldSpec& spec : kSettingFields) {
        const std::string key(spec.key);
        if (auto it = held_.find(key); it != held_.end()) {
            TextInput* input = it->second.input;
            if (!input) {
                held_.erase(it);
            } else if (!wanted || !keeps_setting_field(input->text(), focused(input), vm.settings, key)) {
                drop(key, !wanted);
            }
        }
        if (wanted && !held_.count(key) && host_) {
            TextInput* input = new_setting_text_input(
                setting_field_value(vm.settings, key),
                QString::fromUtf8(spec.placeholder.data(), static_cast<qsizetype>(spec.placeholder.size())), host_);
            input->setObjectName(QString::fromStdString("setting-input:" + key));
            input->hide();
            connect(input, &TextInput::text_event, this, [this, key](const TextInputEvent& e) { on_event(key, e); });
            held_[key] = Held{input, next_serial_++};
        }
    }
}

void SettingInputs::drop(const std::string& key, bool apply_typed_text) {
    auto it = held_.find(key);
    if (it == held_.end()) return;
    QPointer<TextInput> input = it->second.input;
    held_.erase(it);
    if (!input) return;
    // The field goes away under the user's hands (the page closed or the section changed while
    // typing): what was typed counts as left by a blur. Its own focus-out would come from the
    // destructor, too late, so the text is taken now and stored after this sync.
    if (apply_typed_text && focused(input)) {
        std::string text = input->text();
        QMetaObject::invokeMethod(
            qApp,
            [state = &state_, key, text, alive = QPointer<QObject>(this)] {
                if (alive) state->set_text_setting(key, text);
            },
            Qt::QueuedConnection);
    }
    QObject::disconnect(input, nullptr, this, nullptr);
    input->hide();
    input->deleteLater();
}

void SettingInputs::on_event(const std::string& key, const TextInputEvent& event) {
    switch (event.kind) {
        case TextInputEvent::Kind::Submit:
        case TextInputEvent::Kind::Blurred: state_.set_text_setting(key, event.text); break;
        case TextInputEvent::Kind::Cancel:
            // Escape takes back what was typed: the field shows the stored value again.
            if (TextInput* input = this->input(key)) input->set_text(setting_field_value(state_.settings(), key));
            break;
        case TextInputEvent::Kind::Changed:
        case TextInputEvent::Kind::Tab: break;
    }
}

std::map<std::string, uint64_t> SettingInputs::handles() const {
    std::map<std::string, uint64_t> out;
    for (const auto& [key, held] : held_)
        if (held.input) out[key] = held.serial;
    return out;
}

TextInput* SettingInputs::input(std::string_view key) const {
    auto it = held_.find(std::string(key));
    return it == held_.end() ? nullptr : it->second.input.data();
}

}  // namespace korvix
