#pragma once
// Small painted pieces the panes area is built from, beside the shared kit.
#include <QString>
#include <QWidget>
#include <optional>

#include "model/workspace.h"
#include "ui/kit/parts.h"

namespace korvix {

// The theme colour of a pane, accent for a pane without one.
ThemeColor pane_theme_color(std::optional<PaneColor> color);

// A part with 1 px rules along its top or bottom edge.
class RuledPart : public Part {
    Q_OBJECT
public:
    explicit RuledPart(QWidget* parent = nullptr);
    void set_top_rule(ThemeColor color);
    void set_bottom_rule(ThemeColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor top_, bottom_;
};

// Plain text that wraps at word boundaries, never rich text.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    TextBlock(const QString& text, int pixel_size, int weight, ThemeColor color, QWidget* parent = nullptr);
    void set_text(const QString& text);
    const QString& text() const { return text_; }
    // Lines never grow wider than this; the block keeps to the left.
    void set_max_text_width(int px);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_for_text() const;
    QString text_;
    int px_;
    int weight_;
    ThemeColor color_;
    int max_width_ = QWIDGETSIZE_MAX;
};

// The 10 px colour dot of a pane: filled with its colour, or a muted ring without one.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    explicit ColorDot(QWidget* parent = nullptr);
    void set_color(std::optional<PaneColor> color);
    std::optional<PaneColor> color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PaneColor> color_;
};

}  // namespace korvix
