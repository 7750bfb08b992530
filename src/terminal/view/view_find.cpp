// What goes to the find bar: opening and closing it, and the keys it takes while it is open.
// Typed and composed text reaches its query through insert_text.
#include <QClipboard>
#include <QGuiApplication>

#include "terminal/view/view_impl.h"

namespace korvix {

bool TerminalView::find_open() const { return d_->find->is_open(); }

void TerminalView::open_find() {
    d_->find->open(d_->find->is_open() ? std::nullopt : d_->core->selection_text());
    d_->find->set_colors(
        find_bar_colors(QColor::fromRgba(d_->last_colors.foreground), QColor::fromRgba(d_->last_colors.background)));
    update();
}

void TerminalView::close_find() {
    d_->find->close();
    update();
}

bool TerminalView::find_takes_key(const input::Keystroke& ks) {
    if (!d_->find->is_open()) return false;
    const input::Modifiers& mods = ks.mods;
    if (ks.key == "v" && mods.ctrl && mods.shift && !mods.alt) {
        // The clipboard's first line joins the query.
        d_->find->paste_text(view_detail::utf8_of(QGuiApplication::clipboard()->text()));
        update();
        return true;
    }
    const bool plain = !mods.ctrl && !mods.alt && !mods.win;
    if ((ks.key == "up" && plain) || (ks.key == "enter" && mods.shift)) {
        d_->find->previous();
        return true;
    }
    if ((ks.key == "down" && plain) || ks.key == "enter") {
        d_->find->next();
        return true;
    }
    if (ks.key == "escape") {
        close_find();
        return true;
    }
    if (ks.key == "backspace") {
        d_->find->backspace(mods.alt || mods.win);
        update();
        return true;
    }
    return false;
}

}  // namespace korvix
