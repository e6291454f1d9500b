#pragma once

#include "models/reports.h"
#include "ui/style/theme.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace wb::public_report {

// A rounded box of the page: filled with a palette colour (or not filled) and with an optional coloured edge
// along its top or its left side, the colour falling back to a palette slot when the answer gave none.
class Panel : public QWidget
{
    Q_OBJECT

public:
    enum class Edge
    {
        none,
        top,
        left
    };

    explicit Panel(int radius, QWidget* parent = nullptr);

    // A null slot leaves the box unfilled.
    void setFill(QColor WbColors::*slot);
    void setEdge(Edge edge, std::optional<QColor> color, QColor WbColors::*fallback);
    // The colour the edge is painted in now.
    QColor edgeColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    QColor WbColors::*m_fill = &WbColors::surface;
    Edge m_edge = Edge::none;
    std::optional<QColor> m_color;
    QColor WbColors::*m_fallback = &WbColors::accent;
};

// One of the three totals: a small muted label and the value under it.
class TotalBox : public Panel
{
    Q_OBJECT

public:
    explicit TotalBox(QWidget* parent = nullptr);
    void setTexts(const QString& label, const QString& value);
    QLabel* label() const { return m_label; }
    QLabel* value() const { return m_value; }

private:
    void restyle();
    QLabel* m_label;
    QLabel* m_value;
};

// The heading over a project's tasks: the project's colour along its left edge, its name at the left and its
// time and money at the right.
class ProjectHeading : public Panel
{
    Q_OBJECT

public:
    ProjectHeading(const PublicReportProject& project, QWidget* parent = nullptr);

    QString title() const;
    QString figures() const;
    // Whether a task belongs under this heading (a task without a project under the heading without one).
    bool holds(const PublicReportTask& task) const;
    void retranslate();

private:
    void restyle();
    const PublicReportProject& m_project;
    QLabel* m_title;
    QLabel* m_figures;
};

// The form that sends one task back: the explanation, the comment field (at most three lines high and
// kMaxComment characters, with a counter), the send button and cancel. Escape cancels.
class RejectForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxComment = 2000;

    explicit RejectForm(const QString& comment, QWidget* parent = nullptr);

    QPlainTextEdit* commentField() const { return m_comment; }
    QLabel* counter() const { return m_counter; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString comment() const;
    void setBusy(bool busy);
    void focusComment();

Q_SIGNALS:
    void commentChanged(const QString& text);
    void submitted();
    void cancelled();

private:
    void refresh();
    void limit();

    QLabel* m_prompt;
    QPlainTextEdit* m_comment;
    QLabel* m_counter;
    QPushButton* m_submit;
    QPushButton* m_cancel;
    bool m_busy = false;
};

// One task of the report: its title and figures, opened by a press into the description, the time entries and
// the way to send it back.
class PublicTaskCard : public Panel
{
    Q_OBJECT

public:
    PublicTaskCard(const PublicReportTask& task, QWidget* parent = nullptr);

    std::optional<std::int64_t> taskId() const { return m_id; }
    const PublicReportTask& task() const { return m_task; }
    QString title() const;
    QString subtitle() const;
    QWidget* header() const { return m_header; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QLabel* description() const { return m_description; }
    QStringList entryLines() const;
    QPushButton* rejectOpenButton() const { return m_openReject; }
    // Null while the card's form is closed.
    RejectForm* rejectForm() const { return m_form; }
    // Opens (with this comment) or closes the card's form.
    void setFormOpen(bool open, const QString& comment = {});
    void setBusy(bool busy);
    void retranslate();

Q_SIGNALS:
    void expandedChanged(bool expanded);
    void rejectOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    const PublicReportTask& m_task;
    std::optional<std::int64_t> m_id;
    QWidget* m_header;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_details;
    QVBoxLayout* m_detailsColumn;
    QLabel* m_description;
    QLabel* m_entries;
    QPushButton* m_openReject;
    RejectForm* m_form = nullptr;
    bool m_expanded = false;
    bool m_busy = false;
};

} // namespace wb::public_report
