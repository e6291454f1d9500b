#pragma once

#include "models/records.h"

#include <QFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wb {

class AppScope;
class BackButton;
class StatusView;

// The title a list shows for a task: "WEB-12: Fix the form", "#12: Fix the form", or the bare title while the
// task has no number.
QString displayTitle(const Task& task);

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
class ArchivePage : public QWidget
{
    Q_OBJECT

public:
    explicit ArchivePage(AppScope& scope, QWidget* parent = nullptr);

    QList<ArchiveRow*> rows() const;
    BackButton* backButton() const { return m_back; }
    StatusView* body() const { return m_body; }

private:
    void rebuild();
    void retranslate();

    AppScope& m_scope;
    BackButton* m_back;
    StatusView* m_body;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};

} // namespace wb
