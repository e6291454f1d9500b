#pragma once

#include "data/api.h"
#include "models/reports.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <vector>

namespace wb {

// The reports, their paid marks, the public report links and the public report a link opens, with the way a
// client sends a task back from it. Every call goes through Api, so they share its address, token and error rules.
class ReportsApi
{
public:
    explicit ReportsApi(Api& api) : m_api(api) {}

    struct ReportFilter
    {
        QDate from;
        QDate to;
        bool includePaid = false;
        std::vector<std::int64_t> employerIds;
        QStringList projectUuids;
    };
    QCoro::Task<Report> getReports(ReportFilter filter);
    // The same request in two halves, so that a large answer can be read away from the interface thread: the
    // body as received (failures as in Api::call), and the body read as getReports reads it (thread-safe; an
    // answer that is not JSON throws FormatError, one that is no object TypeError).
    QCoro::Task<QByteArray> fetchReports(ReportFilter filter);
    static Report readReports(const QByteArray& raw);
    // The number of tasks the server changed.
    QCoro::Task<std::int64_t> markTasksPaid(std::vector<std::int64_t> ids, bool paid);

    // Every link of the account, in the server's order; an answer that is not a list of objects throws TypeError.
    QCoro::Task<std::vector<ReportLink>> getReportLinks();
    // An answer without the link's path or password throws TypeError.
    QCoro::Task<NewReportLink> createReportLink(std::int64_t employerId);
    QCoro::Task<> deleteReportLink(std::int64_t id);
    // The link's new password; an answer without it throws TypeError.
    QCoro::Task<QString> regenerateReportLinkPassword(std::int64_t id);

    // `code` is the public report's code as the link holds it; it is encoded here.
    QCoro::Task<PublicReport> publicReport(QString code, QString password, QDate from, QDate to);
    QCoro::Task<> rejectPublicTask(QString code, QString password, std::int64_t id, QString comment);

private:
    Api& m_api;
};

} // namespace wb
