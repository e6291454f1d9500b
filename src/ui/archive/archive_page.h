#pragma once

#include "models/records.h"

#include <QFrame>
#include <QHash>
#include <QWidget>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;

namespace wb {

class AppScope;
class BackButton;
class StatusView;
class StripPlacement;

// One archived task: title, badges, description and facts on the left; copy, restore and delete on the right.
class ArchiveRow : public QFrame
{
    Q_OBJECT

public:
    ArchiveRow(AppScope& scope, Task task, QWidget* parent = nullptr);

    const Task& task() const { return m_task; }

    // The facts line: the total tracked time and, when known, the local archive time.
    static QString factsText(const Task& task);

    QCoro::Task<> copy();
    QCoro::Task<> restore();
    QCoro::Task<> remove();

    // The row's buttons in the order the keyboard moves through them.
    std::vector<QWidget*> focusOrder() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppScope& m_scope;
    Task m_task;
    QLabel* m_title;
    QLabel* m_description = nullptr;
    QLabel* m_facts;
    QPushButton* m_copy;
    QPushButton* m_restore = nullptr;
    QPushButton* m_delete;
};

// The screen of the archived tasks, newest archived first, following the live list.
//
// An archive may hold thousands of tasks, so only the rows near the visible part of the list exist as widgets,
// as on the board's columns. The list is a strip as tall as all rows together; each row's height is measured
// once per task look and width and remembered by uuid, unmeasured ones are estimated from the measured ones.
class ArchivePage : public QWidget
{
    Q_OBJECT

public:
    explicit ArchivePage(AppScope& scope, QWidget* parent = nullptr);

    // The row widgets that exist now (those near the visible part of the list), in list order.
    QList<ArchiveRow*> rows() const;
    BackButton* backButton() const { return m_back; }
    StatusView* body() const { return m_body; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Where the task's row sits in the scrolled list (also for tasks whose row does not exist now).
    QRect rowRect(const QString& uuid) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void retranslate();
    // Creates the rows that come into view, drops the ones that left it and places them all.
    void placeRows();
    // Sets the keyboard's order through the rows at these list positions.
    void chainFocus(int first, int last);

    AppScope& m_scope;
    BackButton* m_back;
    StatusView* m_body;
    QScrollArea* m_scroll;
    QWidget* m_list;
    // The live list's rows, shared with it rather than copied.
    std::shared_ptr<const std::vector<Task>> m_tasks;
    // The rows that exist, by task uuid, and where every task's row sits.
    StripPlacement* m_placement = nullptr;
};

} // namespace wb
