/*
 * Attaches a helper object, owned by the page, that watches the page's show events. On the first
 * show where target returns a widget, it focuses that widget, then removes and deletes itself.
 */
#include "ui/controls/first_show_focus.h"

#include <QEvent>

namespace wb {

namespace {

class FirstShowFocus : public QObject
{
public:
    FirstShowFocus(QWidget* page, std::function<QWidget*()> target) : QObject(page), m_target(std::move(target))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            if (QWidget* field = m_target()) {
                field->setFocus(Qt::OtherFocusReason);
                watched->removeEventFilter(this);
                deleteLater();
            }
        }
        // Returning false lets every event, the show included, go on to the page.
        return false;
    }

private:
    std::function<QWidget*()> m_target;
};

} // namespace

void focusOnFirstShow(QWidget* page, std::function<QWidget*()> target)
{
    new FirstShowFocus(page, std::move(target));
}

} // namespace wb
