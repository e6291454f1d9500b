/*
 * Wraps the report endpoints so that a test gets each answer as JSON that has only been checked
 * for its shape. Report fetching goes through ReportsApi, and its raw bytes are parsed here. The
 * link calls and the public report send their requests straight through Api. Calls whose answers
 * the tests never read (marking paid, deleting a link, rejecting a public task) just forward
 * ReportsApi's own tasks. The ReportsApi member is built over the same Api passed to the
 * constructor.
 */
#pragma once

#include "data/api.h"
#include "data/reports_api.h"
#include "models/json.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <vector>

namespace wb::test {

// The report endpoints with their answers handed back as the JSON the server sent, for the tests that read a fake
// service's answers field by field (a field the records leave out, a password that must never be there). The
// requests are the ones ReportsApi sends; the reports themselves go through it.
class ReportAnswers
{
public:
    explicit ReportAnswers(Api& api) : m_api(api), m_reports(api) {}

    ReportsApi& client() { return m_reports; }

    // fetchReports hands back the raw body. readAnswer and requireObject turn it into a JSON
    // object labelled "reports".
    QCoro::Task<Json> getReports(ReportsApi::ReportFilter filter)
    {
        auto fetching = m_reports.fetchReports(std::move(filter));
        const QByteArray raw = co_await std::move(fetching);
        co_return apiwire::requireObject(apiwire::readAnswer(raw), "reports");
    }
    QCoro::Task<std::int64_t> markTasksPaid(std::vector<std::int64_t> ids, bool paid)
    {
        return m_reports.markTasksPaid(std::move(ids), paid);
    }
    QCoro::Task<Json> getReportLinks()
    {
        auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/report-links"));
        co_return apiwire::requireObjectList(co_await std::move(pending), "report-links");
    }
    QCoro::Task<Json> createReportLink(std::int64_t employerId)
    {
        // employer_id takes the client's numeric id, and the label is always sent as an empty
        // string.
        auto pending = m_api.call(QStringLiteral("POST"), QStringLiteral("/report-links"),
                                  {.body = Json::object({{"employer_id", employerId}, {"label", std::string()}})});
        co_return apiwire::requireObject(co_await std::move(pending), "report-links");
    }
    QCoro::Task<> deleteReportLink(std::int64_t id) { return m_reports.deleteReportLink(id); }
    QCoro::Task<Json> regenerateReportLinkPassword(std::int64_t id)
    {
        auto pending = m_api.call(QStringLiteral("POST"), QStringLiteral("/report-links/") + QString::number(id) +
                                                              QStringLiteral("/regenerate-password"));
        co_return apiwire::requireObject(co_await std::move(pending), "report-links/regenerate-password");
    }
    QCoro::Task<Json> publicReport(QString code, QString password, QDate from, QDate to)
    {
        // tz carries the local zone's UTC offset in minutes, alongside the two ISO dates.
        ApiQuery query{{QStringLiteral("from"), apiwire::isoDate(from)},
                       {QStringLiteral("to"), apiwire::isoDate(to)},
                       {QStringLiteral("tz"), QString::number(apiwire::localUtcOffsetMinutes())}};
        // The code is escaped as a single path component, and the password travels in the
        // X-Report-Password header rather than in the query.
        auto pending = m_api.call(
            QStringLiteral("GET"), QStringLiteral("/public/report/") + apiwire::pathComponent(code),
            {.query = std::move(query), .headers = {{QStringLiteral("X-Report-Password"), std::move(password)}}});
        co_return apiwire::requireObject(co_await std::move(pending), "public/report");
    }
    QCoro::Task<> rejectPublicTask(QString code, QString password, std::int64_t id, QString comment)
    {
        return m_reports.rejectPublicTask(std::move(code), std::move(password), id, std::move(comment));
    }

private:
    // m_api is a reference, so a ReportAnswers must not outlive the Api given to its constructor.
    Api& m_api;
    ReportsApi m_reports;
};

} // namespace wb::test
