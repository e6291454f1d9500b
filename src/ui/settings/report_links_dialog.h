#pragma once

#include "models/records.h"
#include "models/reports.h"
#include "ui/kit/dialog_card.h"
#include "ui/kit/work_guard.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AppScope;
class StatusView;

// The password the server has just made for a link, with the path of the link's public page.
struct ReportLinkNotice
{
    QString urlPath;
    QString password;
};

// What the dialog shows. Nothing of it outlives the dialog.
struct ReportLinksState
{
    // This client's links, in the server's order.
    std::vector<ReportLink> links;
    // Only until the first load has ended, well or not.
    bool loading = true;
    std::optional<ReportLinkNotice> notice;
};

// The public report links of one client that has a server id: list, create, new password, delete. A password
// the server hands out lives only in this dialog's state and goes with it.
class ReportLinksDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 520;
    // Rows are built a slice at a time ("Show more" adds the next one), so a client with tens of thousands of
    // links opens as fast as one with a few.
    static constexpr int kRowsStep = 50;

    ReportLinksDialog(AppScope& scope, Employer employer, QWidget* parent = nullptr);
    ~ReportLinksDialog() override;

    // Shows the dialog through the current shell; completes when it has closed.
    static QCoro::Task<> open(AppScope& scope, Employer employer);

    const Employer& employer() const { return m_employer; }
    const ReportLinksState& state() const { return m_state; }
    // The site the public pages live on: the API's address with its path dropped.
    const QString& webAppUrl() const { return m_webAppUrl; }
    QPushButton* moreButton() const { return m_more; }

    // Shows a state as given and never asks the server (previews of the look).
    void preview(ReportLinksState state);

    // The family "Menlo" when the system has it, else the system's fixed-pitch font.
    static QFont monospaceFont(int pixelSize);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> createLink();
    QCoro::Task<> regeneratePassword(std::int64_t id);
    QCoro::Task<> deleteLink(std::int64_t id);

    // Shows a failed call in the message bar while the dialog is still open.
    void reportFailure(const WorkGuard& guard, std::exception_ptr error) const;
    static bool stillShown(const WorkGuard& guard);

    void setNotice(std::optional<ReportLinkNotice> notice);
    void setLinks(std::vector<ReportLink> links);
    void showListState();
    void rebuildRows();
    void showMoreRows();
    void restyle();

    AppScope& m_scope;
    Employer m_employer;
    QString m_webAppUrl;
    ReportLinksState m_state;
    bool m_started = false;
    // A link is being made.
    bool m_creating = false;
    LatestWork m_loads{this};

    QFrame* m_notice;
    QLabel* m_noticeTitle;
    QLabel* m_noticeUrl;
    QLabel* m_noticePassword;
    QPushButton* m_hide;
    StatusView* m_list;
    QWidget* m_rows;
    QVBoxLayout* m_rowsColumn;
    QPushButton* m_more;
    std::size_t m_shown = 0;
    QPushButton* m_close;
    QPushButton* m_create;
};

} // namespace wb
