#pragma once
// The building blocks of the settings page: wrapping text, the switch, a setting row with its
// bottom rule, a titled group, a wrapping row of buttons and the place of a text field.
#include <QLayout>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/kit/flow_layout.h"
#include "ui/kit/parts.h"

class QHBoxLayout;
class QVBoxLayout;

namespace korvix {

class TextInput;

// Plain text that wraps at word boundaries within the widget's width (never rich text).
class WrapText final : public Part {
    Q_OBJECT
public:
    WrapText(const QString& text, int pixel_size, int weight, ThemeColor color, int max_width,
             QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The on/off switch: a 36 x 20 px pill with a 16 px knob, accent when on.
class SettingsToggle final : public Part {
    Q_OBJECT
public:
    SettingsToggle(const std::string& id, std::function<void()> on_click, QWidget* parent = nullptr);
    void set_on(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
};

// A label column narrower than its label or hint needs, and never narrower than this, makes the
// row put its control under the label.
inline constexpr int kLabelColumnMinWidth = 160;

// A row: label (and hint) at the left, the control at the right, a 1 px rule below. When the label
// column and the whole control do not fit side by side, the control goes under the label, at the
// left edge, as wide as it may be up to the row's width.
class SettingRow final : public QWidget {
    Q_OBJECT
public:
    // An empty label makes a bare row without the rule (a column of the caller's own).
    SettingRow(const QString& label, const QString& hint, QWidget* control, QWidget* parent = nullptr);
    Part* label() const { return label_; }
    WrapText* hint() const { return hint_; }
    QWidget* control() const { return control_; }
    // Whether the control is laid out under the label now.
    bool stacked() const;
    // Called when the control moves under the label (true) or beside it (false).
    void set_on_stacked(std::function<void(bool)> on_stacked);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Layout;
    Layout* layout_ = nullptr;
    Part* label_ = nullptr;
    WrapText* hint_ = nullptr;
    QWidget* control_ = nullptr;
};

// A titled group: title (15 px, 600), optional intro, then its rows; 2 rem below.
class SettingsGroup final : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const QString& title, const QString& intro, QWidget* parent = nullptr);
    void add_row(QWidget* row);

private:
    QVBoxLayout* rows_ = nullptr;
};

// The place of one settings text field, 300 px wide, narrower in a narrower row; empty (and no
// width) without a field.
class FieldSlot final : public QWidget {
    Q_OBJECT
public:
    explicit FieldSlot(QWidget* parent = nullptr);
    // Takes the field in (it stays owned by whoever made it); the same field again changes nothing.
    void place(TextInput* input);
    TextInput* field() const;
    QSize sizeHint() const override;
    // The narrowest the field gets before what follows it moves to a line of its own.
    QSize minimumSizeHint() const override;

private:
    QPointer<QWidget> field_;
    QHBoxLayout* layout_ = nullptr;
};

}  // namespace korvix
