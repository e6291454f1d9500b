#pragma once

#include "models/records.h"
#include "models/reports.h"
#include "ui/kit/work_guard.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AppScope;
class BackButton;
class ClockText;
class StatusView;
class WbFilterChip;
class WrapLayout;

namespace reports {
class ReportBlock;
}

// The billable work of a period: the server's report for the chosen clients and projects, with the paid marks
// the user sets from here. Every figure comes from the server; nothing of the screen is stored.
class ReportsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReportsPage(AppScope& scope, QWidget* parent = nullptr);
    ~ReportsPage() override;

    BackButton* backButton() const { return m_back; }
    StatusView* body() const { return m_body; }
    ClockText* periodText() const { return m_periodText; }
    QPushButton* periodButton() const { return m_periodButton; }
    QList<WbFilterChip*> clientChips() const { return m_clientChips; }
    QList<WbFilterChip*> projectChips() const { return m_projectChips; }
    QLabel* hint() const { return m_hint; }
    QCheckBox* showPaidBox() const { return m_showPaidBox; }
    QLabel* showPaidLabel() const { return m_showPaidLabel; }
    QLabel* errorLine() const { return m_errorLine; }
    QProgressBar* loadingBar() const { return m_loadingBar; }
    // The report of the last answer while it is shown; null otherwise.
    reports::ReportBlock* report() const;

    QDateTime periodStart() const { return m_periodStart; }
    QDateTime periodEnd() const { return m_periodEnd; }
    const QStringList& selectedProjects() const { return m_selectedProjects; }
    // True from the request until the report of its answer is made in full (or the request failed).
    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& errorKey() const { return m_errorKey; }

    QCoro::Task<> load();
    // Confirms, then changes the paid marks of these tasks, pulls the server's changes and loads again.
    QCoro::Task<> setPaid(QList<qint64> ids, bool paid, QString confirmation);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> pickPeriod();
    void rebuild();
    void initFromEmployers();
    void followProjects();
    void rebuildClientChips();
    void rebuildProjectChips();
    void chainChipsFocus();
    void toggleClient(const Employer& employer);
    void toggleProject(const QString& uuid);
    void startLoad();
    void showAnswer(std::shared_ptr<const Report> answer);
    void dropBlock();
    void refreshState();
    void refreshPeriod();
    void retranslate();
    // The projects whose chips show now: all without a chosen client, else those of the chosen clients.
    std::vector<Project> visibleProjects() const;

    AppScope& m_scope;
    BackButton* m_back;
    StatusView* m_body;
    QWidget* m_content;
    ClockText* m_periodText;
    QPushButton* m_periodButton;
    QWidget* m_clientBox;
    WrapLayout* m_clientWrap;
    QWidget* m_projectBox;
    WrapLayout* m_projectWrap;
    QList<WbFilterChip*> m_clientChips;
    QList<WbFilterChip*> m_projectChips;
    QLabel* m_hint;
    QCheckBox* m_showPaidBox;
    QLabel* m_showPaidLabel;
    QLabel* m_errorLine;
    QProgressBar* m_loadingBar;
    QVBoxLayout* m_column;
    reports::ReportBlock* m_block = nullptr;

    bool m_shown = false;
    QDateTime m_periodStart;
    QDateTime m_periodEnd;
    std::vector<std::int64_t> m_selectedClients;
    QStringList m_selectedProjects;
    std::vector<Project> m_projects;
    bool m_initialised = false;
    bool m_showPaid = false;
    bool m_loading = false;
    std::shared_ptr<const Report> m_answer;
    std::optional<QString> m_errorKey;
    bool m_busy = false;
    LatestWork m_loads{this};
};

} // namespace wb
