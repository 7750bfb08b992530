// Tooltips and drag previews.
#include "ui/kit/parts.h"

#include <QHelpEvent>
#include <algorithm>

namespace korvix {

// ---- Tip, DragGhost, NoGhost ----

Tip::Tip(const QString& text, QWidget* parent) : FloatingPart({{0, 4, 6, -1}, {0, 2, 4, -2}}, parent) {
    // The bubble ignores the mouse, so the pointer goes through it to the widget beneath and that
    // widget keeps getting hover and Leave events.
    setObjectName(QStringLiteral("tip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set_padding(0.5 * kRemPx, 0.25 * kRemPx, 0.5 * kRemPx, 0.25 * kRemPx);
    set_radius(kControlRadius);
    set_border(&Theme::border_strong);
    set_background(floating_background());
    set_text_color(&Theme::text);
    set_font(12);
    // A note may hold several lines and be long: the bubble shows all of it.
    set_word_wrap(true);
    set_text(text);
}

void Tip::fit_within(int max_width) {
    // The width is the text's natural width, capped at max_width and never below 1. The height
    // then comes from heightForWidth, so wrapped text gets all its lines. For example, a natural
    // width of 700 with a max of 480 gives 480.
    const int w = std::max(1, std::min(sizeHint().width(), max_width));
    resize(w, heightForWidth(w));
}

DragGhost::DragGhost(const QString& label, Hsla color, QWidget* parent) : Part(parent) {
    setObjectName(QStringLiteral("drag-ghost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set_padding(0.75 * kRemPx, 0.25 * kRemPx, 0.75 * kRemPx, 0.25 * kRemPx);
    set_radius(kControlRadius);
    set_background(ThemeColor(color).times_alpha(0.92f));
    set_text_color(Hsla{0.0f, 0.0f, 0.05f, 1.0f});
    set_font(12, QFont::DemiBold);
    set_text(label);
}

NoGhost::NoGhost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty, zero-sized widget that ignores the mouse.
    setFixedSize(0, 0);
}

// ---- Tooltip bubbles ----

namespace {

constexpr int kTipMaxWidth = 480;
constexpr int kTipMargin = 8;

// Application-wide event filter that draws tooltips as Tip bubbles. It shows at most one bubble,
// tied to the widget in target_.
class TipBubbles : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        switch (e->type()) {
            case QEvent::ToolTip: {
                // A widget without a tooltip closes any open bubble and lets Qt handle the event
                // as usual.
                if (w->toolTip().isEmpty()) {
                    hide();
                    return false;
                }
                show(w, static_cast<QHelpEvent*>(e)->pos());
                // Consuming the event keeps Qt's own tooltip from showing as well.
                return true;
            }
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::Hide:
                // Only events of the bubble's own widget close it. The event still goes on to that
                // widget.
                if (w == target_) hide();
                return false;
            default: return false;
        }
    }

private:
    // The window's overlay host when it has one (so the bubble stays under a drag ghost), else the
    // window itself.
    static QWidget* host_of(QWidget* w) {
        // The innermost widget, starting at w itself, whose korvixOverlayHost property is true
        // wins.
        for (QWidget* p = w; p; p = p->parentWidget())
            if (p->property("korvixOverlayHost").toBool()) return p;
        return w->window();
    }

    void show(QWidget* w, QPoint pos) {
        QWidget* host = host_of(w);
        // A bubble is made anew when there is none or when its host differs. The old bubble is
        // disposed of first.
        if (!tip_ || tip_->parentWidget() != host) {
            hide();
            tip_ = new Tip(w->toolTip(), host);
        }
        tip_->set_text(w->toolTip());
        // Wrapped to a readable measure, never wider than the window.
        tip_->fit_within(std::min(kTipMaxWidth, host->width() - 2 * kTipMargin));
        // Below the pointer, kept inside the window.
        QPoint at = w->mapTo(host, pos) + QPoint(0, 20);
        // Keeps the right edge inside the host. The max(0, …) keeps the clamp range valid when the
        // bubble is wider than the host.
        at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - tip_->width())));
        // When the bubble would run off the bottom, it goes above the pointer with a 4 px gap.
        // Example: host height 400, pointer at y 380, tip height 30 gives y = 380 − 30 − 4 = 346.
        if (at.y() + tip_->height() > host->height()) at.setY(w->mapTo(host, pos).y() - tip_->height() - 4);
        // Never above the host's top edge.
        at.setY(std::max(0, at.y()));
        tip_->move(at);
        tip_->show();
        tip_->raise();
        target_ = w;
    }
    void hide() {
        if (tip_) {
            tip_->hide();
            // The bubble is destroyed later by the event loop, not in the middle of event
            // filtering.
            tip_->deleteLater();
        }
        tip_ = nullptr;
        target_ = nullptr;
    }

    // The QPointers become null if the bubble or its widget is destroyed elsewhere, for example
    // together with its host.
    QPointer<Tip> tip_;
    QPointer<QWidget> target_;
};

}  // namespace

void install_tip_bubbles(QObject* application) {
    if (!application) return;
    // The filter is a child of the application, so it lives as long as the application and sees
    // events for every object.
    application->installEventFilter(new TipBubbles(application));
}

}  // namespace korvix
