#pragma once
// The program's one text field: the rename field, the terminal editor's name and note and the
// settings texts. It keeps its own text, caret and selection, paints itself from the installed
// Theme and tells its owner what happened through text_event; it never changes state itself.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "text_input/edit_model.h"

namespace korvix {

struct TextInputEvent {
    enum class Kind { Submit, Cancel, Changed, Tab, Blurred };
    Kind kind;
    std::string text;  // the whole text for Submit, Changed and Blurred; empty for Cancel and Tab
};

class TextInput : public QWidget {
    Q_OBJECT
public:
    TextInput(std::string text, QString placeholder, bool multi_line, bool select_all, QWidget* parent = nullptr);
    ~TextInput() override;

    const std::string& text() const;
    // Replaces the text without emitting Changed (the caret goes to the end). The same text again
    // changes nothing, so an owner may set it on every sync.
    void set_text(std::string text);
    bool multi_line() const;

    // Rows of the minimum height: 1 unless the owner sets more (the note field has 4).
    void set_rows(int rows);
    int rows() const { return rows_; }
    const QString& placeholder() const { return placeholder_; }
    // The lines the placeholder shows at the field's width: a multi-line field wraps it between
    // words, a single-line field shows it on its one line.
    QStringList placeholder_lines() const;
    const text_input::EditModel& model() const { return model_; }

    // Focused in its window: keeps the accent border while another window is active.
    bool is_focused() const;
    // Gives up the focus of its window and reports Blurred, as a click elsewhere would, also in a
    // window that is not active (where Qt reports no loss of focus). Nothing when not focused.
    void leave();
    // Whether a paint now draws the caret (focused, no selection, blink phase on).
    bool caret_painted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Every event in order. A receiver must never delete the field synchronously (deleteLater).
    void text_event(const korvix::TextInputEvent& event);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Layout;

    // After the model changed: layout, scrolling, caret blink, input method, repaint; then the
    // events. Returns false when a receiver destroyed the field.
    bool finish(const text_input::EditOutcome& outcome);
    bool emit_event(TextInputEvent::Kind kind, bool with_text);
    void report_blur();
    void restart_blink();
    void reveal_caret();
    const Layout& layout() const;
    qreal row_height() const;
    int content_height() const;

    text_input::EditModel model_;
    QString placeholder_;
    int rows_ = 1;
    qreal scroll_x_ = 0, scroll_y_ = 0;
    bool caret_on_ = true;
    int line_count_ = 1;
    class QTimer* blink_ = nullptr;
    mutable std::unique_ptr<Layout> layout_;
};

// The inline rename field of a sidebar row: one line, placeholder "Name", all text selected.
TextInput* new_rename_input(const std::string& text, QWidget* parent = nullptr);
// The terminal editor's name field: one line, placeholder "Terminal {n}", all text selected.
TextInput* new_pane_name_input(const std::string& name, size_t n, QWidget* parent = nullptr);
// The terminal editor's note field: four rows of lines, nothing selected.
TextInput* new_pane_note_input(const std::string& note, QWidget* parent = nullptr);
// A settings text: one line, nothing selected.
TextInput* new_setting_text_input(const std::string& value, const QString& placeholder, QWidget* parent = nullptr);

}  // namespace korvix
