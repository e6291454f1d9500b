#pragma once

#include "models/records.h"
#include "ui/board/task_card.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace wb {

class ColorTransition;
class StripPlacement;
class TimerSource;

// One status column of the board: a title with a count, the cards of its tasks (kept per task uuid, so a card
// keeps its hover and timer while the list changes) or an empty box. Any dragged card may be dropped on it;
// the drop hands the card's uuid to the drop action.
//
// A column may hold thousands of tasks, so only the cards near the visible part of the list exist as widgets.
// The list is a strip as tall as all cards together; each card's height is measured once per task look and
// width and remembered by uuid, unmeasured ones are estimated from the measured ones.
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
    // The same for tasks that live in `rows` (a reading of the task list, kept while they are listed): a board of
    // thousands of tasks lists them without copying any.
    void setTasks(std::shared_ptr<const std::vector<Task>> rows, std::vector<const Task*> tasks,
                  const QHash<QString, Employer>& clients, const QHash<QString, Project>& projects);
    void setOnDrop(std::function<void(const QString& uuid)> onDrop) { m_onDrop = std::move(onDrop); }

    int count() const { return static_cast<int>(m_tasks.size()); }
    // The card widgets that exist now (those near the visible part of the list), in list order.
    std::vector<TaskCard*> cards() const;
    // Where Tab stops in the column, in reading order: the cards that exist, top to bottom, each with its buttons.
    std::vector<QWidget*> tabStops() const;
    // The card of that task, or null while it is scrolled far out of view.
    TaskCard* card(const QString& uuid) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    // Where the task's card sits in the scrolled list (also for tasks whose card does not exist now).
    QRect cardRect(const QString& uuid) const;
    bool isDropHovered() const { return m_hovered; }
    QColor backgroundColor() const;
    QColor ringColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setHovered(bool hovered);
    void restyle(bool animate);
    void refreshTexts();
    // Creates the cards that come into view, drops the ones that left it and places them all.
    void placeCards();
    // Forgets the card's measured height and places the cards again.
    void remeasure(const QString& uuid);
    std::optional<Employer> clientOf(const Task& task) const;
    std::optional<Project> projectOf(const Task& task) const;

    TaskStatus m_status;
    TimerSource& m_timers;
    TaskCardActions m_actions;
    std::function<void(const QString&)> m_onDrop;
    std::shared_ptr<const std::vector<Task>> m_rows;
    std::vector<const Task*> m_tasks;
    // Each listed task's look, in list order, as handed to the placement.
    std::vector<size_t> m_looks;
    QHash<QString, Employer> m_clients;
    QHash<QString, Project> m_projects;
    // The cards that exist, by task uuid, and where every task's card sits.
    StripPlacement* m_placement = nullptr;
    bool m_settingTasks = false;
    bool m_hovered = false;
    ColorTransition* m_look;
    QLabel* m_title;
    QLabel* m_count;
    QScrollArea* m_scroll;
    QWidget* m_strip;
    QWidget* m_empty;
    QLabel* m_emptyText;
};

} // namespace wb
