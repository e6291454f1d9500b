#include "ui/controls/whole_text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>

#include <limits>
#include <optional>

namespace wb {
namespace {

// The blink is the application's one setting, and only the focused field blinks: the field that holds it still
// while it has the focus gives the setting back when the focus leaves, its text shrinks, or it goes.
class SteadyCursor : public QObject
{
public:
    explicit SteadyCursor(QLineEdit* field) : QObject(field), m_field(field)
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] { follow(); });
    }
    ~SteadyCursor() override { release(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Before the field itself hears of it, so it starts its cursor with the setting already in place.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
            follow(event->type() == QEvent::FocusIn);
        return false;
    }

private:
    void follow(std::optional<bool> focused = std::nullopt)
    {
        const bool hasFocus = focused ? *focused : m_field->hasFocus() && m_field->isVisible();
        if (hasFocus && m_field->text().size() >= kSteadyCursorFrom)
            hold();
        else
            release();
    }
    void hold()
    {
        if (s_holder == this)
            return;
        if (!s_holder)
            s_saved = QGuiApplication::styleHints()->cursorFlashTime();
        s_holder = this;
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    void release()
    {
        if (s_holder != this)
            return;
        s_holder = nullptr;
        QGuiApplication::styleHints()->setCursorFlashTime(s_saved);
    }

    QLineEdit* m_field;
    static inline SteadyCursor* s_holder = nullptr;
    static inline int s_saved = 0;
};

} // namespace

void holdWholeText(QLineEdit* field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
    new SteadyCursor(field);
}

} // namespace wb
