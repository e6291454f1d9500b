#pragma once

#include "models/records.h"
#include "ui/board/task_card.h"

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QTabBar;

namespace wb {

class AdBanner;
class AppScope;
class BoardColumn;
class BoardHeader;
class CreateTaskHotkey;
class EmployerFilter;
class ProjectFilter;
class StatusView;
class SyncBanner;

// The signed-in user's main screen: the sync strip, the header, the client and project filter rows and the
// three status columns (or, in a narrow window, one column behind a tab bar), and the house-ad bar at the foot.
// Changes go through the Store, each followed by a push; a stop may be followed by a full-screen house ad.
class BoardPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kNarrowBelow = 720;

    explicit BoardPage(AppScope& scope, QWidget* parent = nullptr);
    ~BoardPage() override;

    // The board's actions (also called by its cards, columns, header and key handler).
    QCoro::Task<> startTask(Task task);
    QCoro::Task<> stopTask(Task task);
    QCoro::Task<> archiveTask(Task task);
    QCoro::Task<> deleteTask(Task task);
    // A card with this uuid dropped on the column of `status`.
    QCoro::Task<> dropTask(std::vector<Task> visible, QString uuid, TaskStatus status);
    void newTask();

    // What the board derives from the lists and filters.
    std::optional<Task> runningTask() const;
    std::vector<Task> visibleTasks() const;
    // Calls fn(const Task&) for each task the filters let through, in list order.
    template <typename F> void forEachVisibleTask(F&& fn) const;

    bool isNarrow() const { return m_narrow; }
    BoardColumn* column(TaskStatus status) const;
    // The narrow form's tab bar and its single column.
    QTabBar* tabBar() const { return m_tabs; }
    BoardColumn* mobileColumn() const { return m_mobileColumn; }
    SyncBanner* syncBanner() const { return m_banner; }
    BoardHeader* header() const { return m_header; }
    CreateTaskHotkey* hotkey() const { return m_hotkey; }
    // "loading", "error" or "board".
    QString bodyState() const;
    QString errorText() const;
    StatusView* body() const { return m_body; }
    // The house-ad bar at the foot of the board.
    AdBanner* adBanner() const { return m_adBanner; }

    // Where Tab stops on the board now, in reading order.
    std::vector<QWidget*> tabStops() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void rebuild();
    void applyWidth();
    // No task and no source = a new task; a task = edit it; a source = a new task copied from it.
    void openTaskEditor(std::optional<Task> task, std::optional<Task> cloneFrom);
    TaskCardActions cardActions();

    AppScope& m_scope;
    SyncBanner* m_banner;
    BoardHeader* m_header;
    EmployerFilter* m_employerFilter;
    ProjectFilter* m_projectFilter;
    StatusView* m_body;
    QWidget* m_wide;
    QWidget* m_narrowBox;
    QTabBar* m_tabs;
    BoardColumn* m_mobileColumn;
    std::vector<BoardColumn*> m_columns;
    AdBanner* m_adBanner;
    CreateTaskHotkey* m_hotkey;
    bool m_narrow = false;
    // The first download has ended and the task list is being read again with what it brought.
    bool m_awaitingDownloaded = false;
    QHash<QString, Employer> m_clients;
    QHash<QString, Project> m_projects;
    // The readings the two tables above were made from: while they stay, so do the tables, and the columns know
    // that no card's client or project changed.
    std::shared_ptr<const std::vector<Employer>> m_clientRows;
    std::shared_ptr<const std::vector<Project>> m_projectRows;
};

} // namespace wb
