#pragma once
// The shared interface parts: custom-painted widgets whose colours come from the installed Theme
// at paint time, so a theme change recolours them without rebuilding anything.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "theme/theme.h"
#include "ui/kit/element_id.h"
#include "ui/kit/icons.h"

class QObject;

namespace korvix {

// A colour that follows the installed theme: a slot, a fixed value, or derived from those.
class ThemeColor {
public:
    ThemeColor() = default;
    ThemeColor(Hsla Theme::*slot);  // NOLINT: implicit on purpose (&Theme::hover)
    ThemeColor(Hsla fixed);         // NOLINT
    static ThemeColor mix(ThemeColor a, ThemeColor b, float t);
    // The colour of a pane under whichever theme is installed.
    static ThemeColor pane(PaneColor color);
    // The same colour with its alpha multiplied by f.
    ThemeColor times_alpha(float f) const;

    explicit operator bool() const { return static_cast<bool>(fn_); }
    Hsla resolve(const Theme& theme) const;

private:
    std::function<Hsla(const Theme&)> fn_;
};

// The background of cards and tooltips: the window background a little towards the text colour.
ThemeColor floating_background();

inline constexpr char kIconButtonGroup[] = "icon-button";
inline constexpr qreal kRemPx = 16.0;
inline constexpr qreal kControlRadius = 0.375 * kRemPx;

// The base element: background, border, corner radius, opacity, optional painted text, a hover
// style of its own and a style that follows a named hover group above it.
class Part : public QWidget {
    Q_OBJECT
public:
    explicit Part(QWidget* parent = nullptr);

    enum class HoverKind { None, Background, Colors, TextColor, Opaque };
    enum class GroupHoverKind { None, Reveal, Background };

    void set_id(const ElementId& id);
    void set_background(ThemeColor color);
    void set_text_color(ThemeColor color);  // unset: inherited from the enclosing part, else Theme.text
    void set_border(ThemeColor color, qreal width = 1.0);
    // Which sides the border is drawn on (all by default); a partial border has square ends.
    void set_border_sides(Qt::Edges sides);
    void set_radius(qreal px);
    void set_opacity(qreal opacity);
    void set_padding(qreal left, qreal top, qreal right, qreal bottom);
    void set_text(const QString& text);
    void set_font(int pixel_size, int weight = 400);
    void set_text_centered(bool centered);
    // Wrapped text over several lines instead of one line cut with an ellipsis; a line break starts
    // a new line. The size hint is then the longest line, at most the maximum width.
    void set_word_wrap(bool wrap);
    void set_on_click(std::function<void()> on_click);
    // Membership of a hover group that descendants' group styles look up.
    void set_hover_group(const QString& group);

    void set_hover(HoverKind kind, ThemeColor background = {}, ThemeColor text = {});
    void set_group_hover(GroupHoverKind kind, const QString& group, ThemeColor color = {});

    const QString& text() const { return text_; }
    bool is_hovered() const { return hovered_; }
    // Whether the nearest enclosing part (this one included) of the group is hovered.
    bool group_hovered(const QString& group) const;

    // What the part paints with now, hover included.
    std::optional<Hsla> current_background() const;
    Hsla current_text_color() const;
    qreal current_opacity() const;  // own opacity times the enclosing parts'

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

    // Paints the background and border; subclasses paint their content after it.
    void paint_box(QPainter& p) const;
    QFont text_font() const;
    QRectF content_rect() const;

private:
    void set_hovered(bool on);
    const Part* parent_part() const;

    ThemeColor background_, text_color_, border_;
    qreal border_width_ = 0, radius_ = 0, opacity_ = 1;
    Qt::Edges border_sides_ = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    bool wrap_ = false;
    qreal pad_l_ = 0, pad_t_ = 0, pad_r_ = 0, pad_b_ = 0;
    QString text_;
    int font_px_ = 13, font_weight_ = 400;
    bool centered_ = false;
    std::function<void()> on_click_;
    bool pressed_ = false, hovered_ = false;
    QString group_;
    HoverKind hover_ = HoverKind::None;
    ThemeColor hover_background_, hover_text_;
    GroupHoverKind group_hover_ = GroupHoverKind::None;
    QString group_hover_name_;
    ThemeColor group_hover_color_;
};

// An icon in a colour, in another colour while its named hover group is hovered.
class IconPart : public Part {
    Q_OBJECT
public:
    IconPart(Icon icon, int px, ThemeColor color, QWidget* parent = nullptr);
    void set_icon(Icon icon);
    void set_group_color(ThemeColor hover_color, const QString& group);
    Icon icon() const { return icon_; }
    Hsla current_icon_color() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon icon_;
    int px_;
    ThemeColor color_, hover_color_;
    QString hover_group_name_;
};

// A floating container that paints drop shadows behind itself (through a mouse-transparent
// sibling kept just below it).
class FloatingPart : public Part {
    Q_OBJECT
public:
    struct Shadow {
        qreal dx, dy, blur, spread;
    };
    explicit FloatingPart(std::vector<Shadow> shadows, QWidget* parent = nullptr);
    ~FloatingPart() override;
    QWidget* shadow_widget() const { return shadow_; }

protected:
    bool event(QEvent* e) override;

private:
    void sync_shadow();
    std::vector<Shadow> shadows_;
    QPointer<QWidget> shadow_;
};

// The tooltip bubble.
class Tip : public FloatingPart {
    Q_OBJECT
public:
    explicit Tip(const QString& text, QWidget* parent = nullptr);
    // Takes the text's size, wrapped so that the bubble is at most max_width wide.
    void fit_within(int max_width);
};

// The preview that follows the pointer while a terminal's title is dragged.
class DragGhost : public Part {
    Q_OBJECT
public:
    DragGhost(const QString& label, Hsla color, QWidget* parent = nullptr);
    const QString& label() const { return text(); }
};

// The preview of a divider drag: nothing at all.
class NoGhost : public QWidget {
    Q_OBJECT
public:
    explicit NoGhost(QWidget* parent = nullptr);
};

// ---- Builders. The caller places the returned widget; parent may be given now or later. ----

Part* svg_icon(Icon icon, int px, ThemeColor color, QWidget* parent = nullptr);
Part* icon(Icon icon, int px, ThemeColor color, ThemeColor hover_color, const QString& group,
           QWidget* parent = nullptr);
Part* icon_button(const ElementId& id, Icon icon, const QString& tooltip, std::function<void()> on_click,
                  QWidget* parent = nullptr);
Part* icon_button_sized(const ElementId& id, Icon icon, int button_px, int icon_px, const QString& tooltip,
                        std::function<void()> on_click, QWidget* parent = nullptr);
Part* text_button(const ElementId& id, const QString& label, bool primary, std::function<void()> on_click,
                  QWidget* parent = nullptr);
// The same button, for a place that may give it less than its width (alone in a narrow line of a
// FlowLayout): its label then wraps over several lines, centred, and the button grows higher
// instead of cutting the label short.
Part* wrapping_text_button(const ElementId& id, const QString& label, bool primary, std::function<void()> on_click,
                           QWidget* parent = nullptr);
Part* menu_item(const ElementId& id, const QString& label, bool danger, std::function<void()> on_click,
                QWidget* parent = nullptr);
Part* section_label(const QString& text, QWidget* parent = nullptr);
// A card with a column layout (padding 0.25 rem); the caller sets position, width and children.
FloatingPart* card(QWidget* parent = nullptr);

// Hover styles: each sets the element's one hover (or one group-hover) style and returns it.
Part* hover_background(Part* e, ThemeColor color);
Part* hover_colors(Part* e, ThemeColor background, ThemeColor text);
Part* hover_background_dimmed(Part* e, ThemeColor color);
Part* hover_text_color(Part* e, ThemeColor color);
Part* hover_opaque(Part* e);
Part* group_hover_reveal(Part* e, const QString& group);
Part* divider_group_hover(Part* e, const QString& group, ThemeColor color);

// Shows the widgets' tool-tip texts in the program's own Tip bubble, inside the window.
void install_tip_bubbles(QObject* application);

}  // namespace korvix
