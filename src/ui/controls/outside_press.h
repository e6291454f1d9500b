#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QWidget>

#include <functional>

namespace wb {

// Calls `onPress` once for each pointer press that lands outside `field` (and its children) while the field
// holds the keyboard focus: the moment an in-place editor takes what was typed. A press that moves the focus
// to another control counts too, though the focus has already left the field when the press arrives.
// The watcher belongs to the field.
class OutsidePressWatcher : public QObject
{
    Q_OBJECT

public:
    OutsidePressWatcher(QWidget* field, std::function<void()> onPress);
    ~OutsidePressWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();

    QPointer<QWidget> m_field;
    std::function<void()> m_onPress;
    // The press seen last: the same press travels to the parents of the widget it landed on.
    quint64 m_lastTimestamp = 0;
    QPointF m_lastPosition;
    bool m_seenPress = false;
    // What already counted the press under way: the press itself, or the focus it took from the field.
    bool m_pressFired = false;
    bool m_focusFired = false;
};

} // namespace wb
