// Floating cards and the shadows they cast.
#include "ui/kit/parts.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace korvix {

// ---- Shadows ----

namespace {

// Three box passes approximate a Gaussian; only the alpha byte carries the black shadow.
void blur_alpha(QImage& img, int radius) {
    if (radius <= 0) return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int li = 0; li < lines; ++li) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : li, y = horizontal ? li : i;
                return img.scanLine(y)[x * 4 + 3];  // ARGB32 little-endian: alpha is byte 3
            };
            for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = at(i);
            int sum = 0;
            const int span = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[static_cast<size_t>(i)] : 0;
            for (int i = 0; i < n; ++i) {
                at(i) = static_cast<uchar>(sum / span);
                const int add = i + radius + 1, sub = i - radius;
                sum += (add < n ? line[static_cast<size_t>(add)] : 0) - (sub >= 0 ? line[static_cast<size_t>(sub)] : 0);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

class ShadowWidget : public QWidget {
public:
    ShadowWidget(std::vector<FloatingPart::Shadow> shadows, qreal radius, QWidget* parent)
        : QWidget(parent), shadows_(std::move(shadows)), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("shadow"));
        for (const auto& s : shadows_) {
            margin_ = std::max(margin_, static_cast<int>(std::ceil(s.blur + std::abs(s.spread) +
                                                                   std::max(std::abs(s.dx), std::abs(s.dy)))));
        }
    }
    int margin() const { return margin_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (cache_.size() != size()) {
            QImage img(size(), QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            for (const auto& s : shadows_) {
                QImage layer(size(), QImage::Format_ARGB32);
                layer.fill(Qt::transparent);
                {
                    QPainter p(&layer);
                    p.setRenderHint(QPainter::Antialiasing);
                    const QRectF body = QRectF(rect()).adjusted(margin_, margin_, -margin_, -margin_);
                    const QRectF r = body.translated(s.dx, s.dy).adjusted(-s.spread, -s.spread, s.spread, s.spread);
                    const qreal rad = std::max<qreal>(0, radius_ + s.spread);
                    QPainterPath path;
                    path.addRoundedRect(r, rad, rad);
                    p.fillPath(path, QColor(0, 0, 0, 26));  // black at 10 %
                }
                blur_alpha(layer, static_cast<int>(std::lround(s.blur / 4.0)));
                QPainter p(&img);
                p.drawImage(0, 0, layer);
            }
            cache_ = img;
        }
        QPainter p(this);
        p.drawImage(0, 0, cache_);
    }

private:
    std::vector<FloatingPart::Shadow> shadows_;
    qreal radius_;
    int margin_ = 0;
    QImage cache_;
};

}  // namespace

FloatingPart::FloatingPart(std::vector<Shadow> shadows, QWidget* parent) : Part(parent), shadows_(std::move(shadows)) {
    sync_shadow();
}

FloatingPart::~FloatingPart() {
    if (shadow_) shadow_->deleteLater();
}

void FloatingPart::sync_shadow() {
    QWidget* host = parentWidget();
    if (!host) {
        if (shadow_) shadow_->hide();
        return;
    }
    auto* sw = static_cast<ShadowWidget*>(shadow_.data());
    if (!sw || sw->parentWidget() != host) {
        if (sw) sw->deleteLater();
        sw = new ShadowWidget(shadows_, kRemPx * 0.5, host);
        shadow_ = sw;
    }
    const int m = sw->margin();
    sw->setGeometry(geometry().adjusted(-m, -m, m, m));
    sw->setVisible(isVisible() || (isVisibleTo(host) && host->isVisible()));
    sw->stackUnder(this);
}

bool FloatingPart::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange: {
            const bool r = Part::event(e);
            sync_shadow();
            if (e->type() == QEvent::Hide && shadow_) shadow_->hide();
            return r;
        }
        default: return Part::event(e);
    }
}

FloatingPart* card(QWidget* parent) {
    auto* c = new FloatingPart({{0, 10, 15, -3}, {0, 4, 6, -4}}, parent);
    c->set_radius(0.5 * kRemPx);
    c->set_border(&Theme::border_strong);
    c->set_background(floating_background());
    c->set_text_color(&Theme::text);
    auto* layout = new QVBoxLayout(c);
    const int pad = static_cast<int>(0.25 * kRemPx);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(0);
    return c;
}

}  // namespace korvix
