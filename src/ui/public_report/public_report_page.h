#pragma once

#include "models/reports.h"
#include "ui/kit/work_guard.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QScrollArea>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace wb {

class AppScope;
class AuthCard;
class AuthError;
class PrefsControls;

namespace public_report {
class Panel;
class ProjectHeading;
class PublicTaskCard;
class TotalBox;
} // namespace public_report

// A message of the page by its key, so it follows a change of the interface language.
struct PublicReportMessage
{
    QString key;
    QString title;

    QString text() const;
    bool operator==(const PublicReportMessage&) const = default;
};

// What the public report page holds for its life. The password is kept only here, never written anywhere.
struct PublicReportState
{
    QDate from;
    QDate to;
    // The password that opened the report; none while the prompt is shown.
    std::optional<QString> password;
    std::shared_ptr<const PublicReport> report;
    std::optional<std::pair<QDate, QDate>> shownPeriod;
    std::optional<PublicReportMessage> error;
    std::optional<PublicReportMessage> notice;
    bool loading = false;
    bool rejecting = false;
    std::optional<std::int64_t> rejectTaskId;
    QString comment;
};

// The page a client opens with a report link: a password prompt, then the work of a period grouped under the
// server's projects, each task with its entries and a way to send it back for rework. No sign-in; every call
// carries the link's password.
class PublicReportPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 900;

    PublicReportPage(AppScope& scope, QString token, QWidget* parent = nullptr);
    ~PublicReportPage() override;

    const QString& token() const { return m_token; }
    const PublicReportState& state() const { return m_state; }
    // Shows a given state without asking the server (the snapshot tool).
    void preview(PublicReportState state, const QString& typedPassword = {});

    // The prompt.
    AuthCard* prompt() const { return m_prompt; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* openButton() const { return m_open; }
    AuthError* promptError() const { return m_promptError; }
    // The report.
    QScrollArea* reportView() const { return m_reportView; }
    QPushButton* madeInButton() const { return m_madeIn; }
    PrefsControls* prefsControls() const { return m_prefs; }
    public_report::Panel* clientCard() const { return m_clientCard; }
    QLabel* clientName() const { return m_clientName; }
    QLabel* periodLabel() const { return m_period; }
    QLabel* rateLabel() const { return m_rate; }
    QPushButton* fromButton() const { return m_fromButton; }
    QPushButton* toButton() const { return m_toButton; }
    QPushButton* showButton() const { return m_show; }
    QPushButton* logoutButton() const { return m_logout; }
    AuthError* reportError() const { return m_reportError; }
    QLabel* noticeLabel() const { return m_notice; }
    QList<public_report::TotalBox*> totals() const { return m_totals; }
    QLabel* noWorkLabel() const { return m_noWork; }
    QList<public_report::ProjectHeading*> headings() const { return m_headings; }
    QList<public_report::PublicTaskCard*> taskCards() const { return m_cards; }
    public_report::PublicTaskCard* cardOf(std::int64_t taskId) const;

    QCoro::Task<> load(QString password);
    QCoro::Task<> reject(std::int64_t taskId);
    QCoro::Task<> pickDate(bool end);
    void openRejectForm(std::int64_t taskId);
    void closeRejectForm();
    void logout();

private:
    void submitPassword();
    void refresh();
    void rebuildBody();
    void refreshForms();
    void restyle();
    void openProductSite();
    QWidget* buildReportView();

    AppScope& m_scope;
    QString m_token;
    PublicReportState m_state;
    LatestWork m_loads{this};

    QStackedLayout* m_stack;
    AuthCard* m_prompt;
    QLineEdit* m_password;
    QLabel* m_passwordLabel;
    QPushButton* m_open;
    AuthError* m_promptError;

    QScrollArea* m_reportView;
    QPushButton* m_madeIn;
    PrefsControls* m_prefs;
    public_report::Panel* m_clientCard;
    QLabel* m_clientName;
    QLabel* m_period;
    QLabel* m_rate;
    QPushButton* m_fromButton;
    QPushButton* m_toButton;
    QPushButton* m_show;
    QPushButton* m_logout;
    AuthError* m_reportError;
    QLabel* m_notice;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QList<public_report::TotalBox*> m_totals;
    QLabel* m_noWork = nullptr;
    QList<public_report::ProjectHeading*> m_headings;
    QList<public_report::PublicTaskCard*> m_cards;
    QList<std::int64_t> m_expanded;
};

} // namespace wb
