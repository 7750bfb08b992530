#pragma once
// The parts of the view's floating panels (the find bar and the context menu). They paint
// themselves in colours the view derives from the terminal's own; the one thing the program lends
// them is the drop shadow its cards cast, through ViewChrome.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>

namespace korvix {

// What the program lends the terminal view. Everything unset is simply left out.
struct ViewChrome {
    // Casts the program's card shadow under a floating panel of the view (the context menu) and
    // keeps it there while the panel moves, resizes, shows, hides and is restacked.
    std::function<void(QWidget* panel)> cast_shadow;
};

// Panel lengths are in rem, the interface's root font size.
inline constexpr qreal kPanelRemPx = 16.0;
inline constexpr qreal kPanelControlRadius = 0.375 * kPanelRemPx;

// One line of text on a panel, cut with an ellipsis when it does not fit: a label, or a button
// once something listens to `clicked` (a left click released over it) or `pressed` (the left
// button going down, as menu rows act). Under the pointer it may paint a rounded background and
// another text colour.
class PanelText : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelText(QWidget* parent);

    // Object name and accessible name.
    void set_id(const QString& id);
    void set_font_px(int px);
    void set_padding(qreal left, qreal top, qreal right, qreal bottom);
    void set_centered(bool centered);
    void set_radius(qreal px);
    // Invalid hover colours: no hover background, the same text colour.
    void set_colors(const QColor& text, const QColor& hover_background = {}, const QColor& hover_text = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont text_font() const;

    int font_px_ = 13;
    qreal pad_l_ = 0, pad_t_ = 0, pad_r_ = 0, pad_b_ = 0, radius_ = 0;
    bool centered_ = false;
    QColor text_color_, hover_background_, hover_text_;
};

}  // namespace korvix
