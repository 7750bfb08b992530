#pragma once
// The building blocks of the settings page: wrapping text, the switch, a setting row with its
// bottom rule, a titled group, a wrapping row of buttons and the place of a text field.
#include <QLayout>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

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

// The narrowest the label column of a row gets while its label or hint needs the room.
inline constexpr int kLabelColumnMinWidth = 160;

// A row: label (and hint) at the left, the control at the right, a 1 px rule below.
class SettingRow final : public QWidget {
    Q_OBJECT
public:
    // An empty label makes a bare row without the rule (a column of the caller's own).
    SettingRow(const QString& label, const QString& hint, QWidget* control, QWidget* parent = nullptr);
    Part* label() const { return label_; }
    WrapText* hint() const { return hint_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Part* label_ = nullptr;
    WrapText* hint_ = nullptr;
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

// Lays its widgets out left to right and wraps onto further lines when the width runs out.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> items_;
    int spacing_;
};

// The place of one settings text field, 300 px wide; empty (and no width) without a field.
class FieldSlot final : public QWidget {
    Q_OBJECT
public:
    explicit FieldSlot(QWidget* parent = nullptr);
    // Takes the field in (it stays owned by whoever made it); the same field again changes nothing.
    void place(TextInput* input);
    TextInput* field() const;

private:
    QPointer<QWidget> field_;
    QHBoxLayout* layout_ = nullptr;
};

}  // namespace korvix
