#pragma once

#include "models/records.h"

#include <QWidget>

namespace wb {

class WrapLayout;

// A fully rounded label of TaskStateBadges: 12 px bold text on a soft background.
class StateBadge : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 2;

    enum class Kind
    {
        paid,
        rejected
    };

    explicit StateBadge(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const;
    QColor backgroundColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

// The paid and rejected badges of a task, in a row that wraps (6 px between badges and lines). A task with
// neither date gives an empty row. The rejected badge's tooltip is the client's comment, when there is one.
class TaskStateBadges : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSpacing = 6;

    explicit TaskStateBadges(const Task& task, QWidget* parent = nullptr);

    void setTask(const Task& task);

    // Null while the task lacks the date.
    StateBadge* paidBadge() const { return m_paid; }
    StateBadge* rejectedBadge() const { return m_rejected; }

private:
    WrapLayout* m_layout;
    StateBadge* m_paid;
    StateBadge* m_rejected;
};

} // namespace wb
