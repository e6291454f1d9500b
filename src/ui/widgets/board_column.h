#pragma once

#include "models/records.h"
#include "ui/widgets/task_card.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace wb {

class ColorTransition;
class TimerSource;

// One status column of the board: a title with a count, the cards of its tasks (kept per task uuid, so a card
// keeps its hover and timer while the list changes) or an empty box. Any dragged card may be dropped on it;
// the drop hands the card's uuid to the drop action.
class BoardColumn : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRadius = 20;
    static constexpr int kLookMs = 150;

    BoardColumn(TaskStatus status, TimerSource& timers, TaskCardActions actions, QWidget* parent = nullptr);

    // "col.todo", "col.empty.todo", …: the keys of a column's title and empty text.
    static QString titleKey(const QString& wire) { return QStringLiteral("col.") + wire; }
    static QString emptyKey(const QString& wire) { return QStringLiteral("col.empty.") + wire; }

    TaskStatus status() const { return m_status; }
    void setTasks(std::vector<Task> tasks, const QHash<QString, Employer>& clients,
                  const QHash<QString, Project>& projects);
    void setOnDrop(std::function<void(const QString& uuid)> onDrop) { m_onDrop = std::move(onDrop); }

    int count() const { return static_cast<int>(m_tasks.size()); }
    // The cards in list order.
    std::vector<TaskCard*> cards() const;
    TaskCard* card(const QString& uuid) const;
    bool isDropHovered() const { return m_hovered; }
    QColor backgroundColor() const;
    QColor ringColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setHovered(bool hovered);
    void restyle(bool animate);
    void refreshTexts();

    TaskStatus m_status;
    TimerSource& m_timers;
    TaskCardActions m_actions;
    std::function<void(const QString&)> m_onDrop;
    std::vector<Task> m_tasks;
    std::map<QString, TaskCard*> m_cards;
    bool m_hovered = false;
    ColorTransition* m_look;
    QLabel* m_title;
    QLabel* m_count;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QWidget* m_empty;
    QLabel* m_emptyText;
};

} // namespace wb
