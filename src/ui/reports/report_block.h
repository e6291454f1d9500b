#pragma once

#include "models/reports.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wb {

class ClockText;

namespace reports {

class ReportBlock;

// The entries of an opened task row: start → end at the left and the entry's time at the right, one compact
// line each, painted in one go.
class EntryLines : public QWidget
{
    Q_OBJECT

public:
    struct Line
    {
        QString span;
        QString duration;
    };

    EntryLines(const std::vector<ReportEntry>* entries, QWidget* parent = nullptr);

    const QList<Line>& lines() const { return m_lines; }
    void retranslate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<ReportEntry>* m_entries;
    QList<Line> m_lines;
};

// The tasks of a client card, one row each: its title (with the paid pill) and the time and money under it;
// an opened row adds its entries and its paid-mark action. The rows are painted by this one widget and hold
// no child widgets until first opened, so a report of thousands of tasks is ready at once.
class TaskList : public QWidget
{
    Q_OBJECT

public:
    TaskList(QList<const ReportTask*> tasks, ReportBlock* block, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(m_rows.size()); }
    QString title(int row) const;
    QString subtitle(int row) const;
    bool isPaid(int row) const { return m_rows[row].paid; }
    std::optional<std::int64_t> taskId(int row) const { return m_rows[row].id; }

    bool isExpanded(int row) const { return m_rows[row].expanded; }
    void setExpanded(int row, bool expanded);
    // Null until the row is first opened.
    EntryLines* entries(int row) const { return m_rows[row].entries; }
    QPushButton* actionButton(int row) const { return m_rows[row].action; }
    // Where the row's title and figures stand; a tap there opens or closes it.
    QRect headerRect(int row) const;
    // The row whose header holds the point, or -1.
    int rowAt(QPoint pos) const;

    void retranslate();
    void setBusy(bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A row's texts are made when it is first painted or asked for: most rows of a long report are never seen.
    struct Row
    {
        const ReportTask* task;
        mutable std::optional<QString> title;
        mutable std::optional<QString> subtitle;
        bool paid = false;
        std::optional<std::int64_t> id;
        bool expanded = false;
        int top = 0;
        QWidget* details = nullptr;
        EntryLines* entries = nullptr;
        QPushButton* action = nullptr;
    };

    void buildDetails(int row);
    void refreshAction(Row& row);
    void relayout();
    void paintRow(QPainter& p, int row);

    ReportBlock* m_block;
    std::vector<Row> m_rows;
    int m_header;
    int m_height = 0;
    int m_hover = -1;
    int m_pressed = -1;
    int m_focus = 0;
};

// A project's figures in a client card: a rounded tinted box with the project's colour along its left edge.
class ProjectPill : public QWidget
{
    Q_OBJECT

public:
    ProjectPill(const ReportProject& project, QWidget* parent = nullptr);

    QString text() const;
    QColor stripeColor() const { return m_color; }
    void retranslate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ReportProject& m_project;
    QColor m_color;
    QString m_text;
};

// One client of the report: the colour stripe, the name and totals, "mark all", the project pills and the tasks.
class EmployerSection : public QFrame
{
    Q_OBJECT

public:
    EmployerSection(const ClientReport& report, ReportBlock* block, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    QColor stripeColor() const { return m_color; }
    QLabel* totalsLabel() const { return m_totals; }
    // Null when every task of the client is paid.
    QPushButton* markAllButton() const { return m_markAll; }
    QList<ProjectPill*> projectPills() const { return m_pills; }
    // Null while the client has no tasks.
    TaskList* taskList() const { return m_list; }
    // The "no work" note; null while the client has tasks.
    QLabel* emptyLabel() const { return m_empty; }
    // The ids of the tasks without a paid mark, in the answer's order.
    QList<qint64> unpaidIds() const { return m_unpaid; }

    void retranslate();
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    const ClientReport& m_report;
    ReportBlock* m_block;
    QString m_name;
    QColor m_color;
    QLabel* m_nameLabel;
    QLabel* m_totals;
    QPushButton* m_markAll = nullptr;
    QLabel* m_empty = nullptr;
    QList<ProjectPill*> m_pills;
    TaskList* m_list = nullptr;
    QList<qint64> m_unpaid;
};

// The figures of one report answer: the two total cards and one card per client, in the answer's order. It
// keeps the answer alive for the rows that read their entries from it later. The client cards of a large
// answer are made a few at a time over several turns of the event loop, so the window keeps reacting meanwhile;
// completed() tells when the last one is in.
class ReportBlock : public QWidget
{
    Q_OBJECT

public:
    ReportBlock(std::shared_ptr<const Report> answer, bool showPaid, QWidget* parent = nullptr);

    // Whether every client card of the answer is made.
    bool isComplete() const { return m_pending.empty(); }

    bool showPaid() const { return m_showPaid; }
    // The texts that depend on whether paid tasks are asked for follow the screen's checkbox.
    void setShowPaid(bool showPaid);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    QList<EmployerSection*> sections() const { return m_sections; }
    ClockText* totalTime() const { return m_totalTime; }
    ClockText* totalMoney() const { return m_totalMoney; }
    QLabel* totalMoneyTitle() const { return m_moneyTitle; }

    // Asks for a change of paid marks; the screen confirms and sends it.
    void askPaid(QList<qint64> ids, bool paid, QString confirmation);

Q_SIGNALS:
    void paidChangeAsked(QList<qint64> ids, bool paid, QString confirmation);
    void completed();

private:
    void refresh();
    void buildSome();

    std::shared_ptr<const Report> m_answer;
    bool m_showPaid;
    bool m_busy = false;
    QLabel* m_timeTitle;
    QLabel* m_moneyTitle;
    ClockText* m_totalTime;
    ClockText* m_totalMoney;
    QList<QWidget*> m_cards;
    QList<EmployerSection*> m_sections;
    QVBoxLayout* m_column;
    // The client reports still to be made into cards, last one first.
    std::vector<const ClientReport*> m_pending;
};

// Paints text with every digit in a cell of the same width, as tabular figures would.
qreal tabularWidth(const QFont& font, const QString& text);
void drawTabular(QPainter& painter, QPointF baselineStart, const QFont& font, const QString& text);

} // namespace reports
} // namespace wb
