#pragma once

#include "models/records.h"
#include "ui/task_editor/task_editor_save.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace wb {

class AppScope;

// The dialog card in which a task is created, edited, or made as a copy of another one. It writes only
// through the Store and then pushes; the caller relies on those writes, the dialog answers nothing.
class TaskEditor : public QWidget
{
    Q_OBJECT

public:
    enum class Mode
    {
        create,
        edit,
        copy
    };

    static constexpr int kContentWidth = 420;
    // The urgency choices every task offers, besides its own value.
    static const std::vector<double>& standardUrgencies();

    // Give at most one of task (edit) and cloneFrom (copy); neither makes a new task.
    TaskEditor(AppScope& scope, std::optional<Task> task, std::optional<Task> cloneFrom, QWidget* parent = nullptr);

    // Shows the editor as a dialog of the current shell and completes when it closes.
    static QCoro::Task<> open(AppScope& scope, std::optional<Task> task = {}, std::optional<Task> cloneFrom = {});

    Mode mode() const { return m_mode; }
    // The task being edited and the one being copied, as the caller gave them.
    const std::optional<Task>& task() const { return m_task; }
    const std::optional<Task>& cloneFrom() const { return m_cloneFrom; }

    // The dialog's choices as they stand.
    const std::optional<QString>& chosenEmployer() const { return m_employerUuid; }
    const std::optional<QString>& chosenProject() const { return m_projectUuid; }
    double chosenUrgency() const { return m_urgency; }
    const std::optional<TaskStatus>& chosenStatus() const { return m_status; }

    // The urgency values offered for a current value, ascending, and how an entry reads.
    static std::vector<double> urgencyChoices(double current);
    static QString urgencyLabel(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Saves what the dialog holds, pushes, and closes the dialog; a blank title does nothing. A failed write
    // shows in the message bar and leaves the dialog open.
    QCoro::Task<> save();

    // The dialog's parts, built once in this order.
    QString takeInitialValues();
    QWidget* buildFields(const QString& initialTitle);
    QWidget* scrolled(QWidget* content);
    QHBoxLayout* buildActions();
    void connectControls();
    void buildEmployerField();
    void buildProjectField();
    void buildStatusField();
    void buildUrgencyField();
    void retranslate();
    void chooseEmployer(std::optional<QString> uuid);
    std::vector<Employer> employers() const;
    std::vector<Project> projects() const;

    AppScope& m_scope;
    Mode m_mode;
    std::optional<Task> m_task;
    std::optional<Task> m_cloneFrom;

    std::optional<QString> m_employerUuid;
    std::optional<QString> m_projectUuid;
    double m_urgency = 1.0;
    SaveOnce m_saveOnce;
    std::optional<TaskStatus> m_status;

    QLabel* m_heading;
    QLabel* m_titleLabel;
    QLineEdit* m_title;
    QLabel* m_descLabel;
    QPlainTextEdit* m_desc;
    QLabel* m_employerLabel;
    QComboBox* m_employer;
    QLabel* m_projectLabel;
    QComboBox* m_project;
    QLabel* m_statusLabel = nullptr;
    QComboBox* m_statusField = nullptr;
    QLabel* m_urgencyLabel;
    QComboBox* m_urgencyField;
    QLabel* m_urgencyHint;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace wb
