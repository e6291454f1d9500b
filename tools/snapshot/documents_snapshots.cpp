// The documents screen with clients and documents, without either, after a failed load, in the international
// format, and its two dialogs (missing requisites, the day picker). The server is the in-process test stand-in
// on loopback, answering what each entry needs; the clock stands still at one day.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "models/clock.h"
#include "state/app_scope.h"
#include "support/fake_service.h"
#include "ui/documents/documents_page.h"
#include "ui/documents/missing_requisites_dialog.h"
#include "l10n/l10n_context.h"
#include "ui/kit/format.h"
#include "ui/kit/date_pick_dialog.h"
#include "ui/style/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace wb::snapshot {
namespace documents_snapshots {

using test::FakeAnswer;

// Fixed instant that the clock reports while a page is built and drawn. It is given in local time,
// so its calendar day stays the same whatever the machine's zone.
Instant snapshotDay()
{
    return Instant::fromDateTime(QDateTime(QDate(2025, 4, 14), QTime(10, 0), Qt::LocalTime));
}

test::FakeService& server()
{
    static auto* service = new test::FakeService;
    return *service;
}

AppScope& documentsScope()
{
    // The directory and the scope are each created once and shared by every page entry here. What
    // a page loads therefore depends on the routes its entry installs, not on the scope.
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        // Reads the static dir pointer when called; dir is initialised on the line above, before
        // the scope that uses it.
        o.dataDirectory = [] { return dir->path(); };
        // The base URL is taken on the first call only; it is the same for every later entry
        // because server() never changes.
        o.apiBaseUrl = server().baseUrl();
        return new AppScope(o);
    }();
    return *scope;
}

// Builds one document record. number is Json so callers can pass an integer or a string such as
// "12-A". kind and number are repeated inside "data".
Json document(std::int64_t id, const char* kind, Json number, std::int64_t employerId, const char* issuedOn,
              double total, const char* currency)
{
    return Json{{"id", id},
                {"kind", kind},
                {"number", number},
                {"employer_id", employerId},
                {"issued_on", issuedOn},
                {"total", total},
                {"currency", currency},
                {"data", {{"kind", kind}, {"number", number}}}};
}

void serveSample()
{
    server().on("GET", "/employers",
                FakeAnswer::json(Json::array({{{"id", 7}, {"name", "Acme Studio"}, {"requisites", nullptr}},
                                              {{"id", 9}, {"name", "Beta Foods"}, {"requisites", nullptr}}})));
    // The third document refers to employer 404, which the /employers answer above does not list.
    server().on("GET", "/documents",
                FakeAnswer::json(Json::array({document(14, "act", 14, 7, "2025-03-31", 86400, "RUB"),
                                              document(13, "invoice", 13, 9, "2025-03-31", 1250.5, "USD"),
                                              document(12, "act", "12-A", 404, "2025-02-28", 43200, "RUB")})));
}

QWidget* documentsPage(const std::function<void()>& serve)
{
    // Set before the page exists, so anything read during construction or loading sees
    // snapshotDay(). renderPage clears it after the grab.
    Clock::setSource([] { return snapshotDay(); });
    // The shared server keeps the last answer given for each route. Installing them before
    // construction means any request the page sends gets this entry's answers.
    serve();
    auto* page = new DocumentsPage(documentsScope());
    return page;
}

QImage renderPage(QWidget* widget, QSize size, const std::function<void(DocumentsPage*)>& change = {})
{
    // Unchecked cast: the widget must be one made by documentsPage().
    auto* page = static_cast<DocumentsPage*>(widget);
    page->resize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    QElapsedTimer timer;
    timer.start();
    // Polls in 20 ms slices until the documents have loaded or an error message is set, for at
    // most 5000 ms. On a timeout nothing fails: the picture is taken in whatever state the page
    // has reached.
    while (!(page->documentsLoaded() || !page->errorMessage().isEmpty()) && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The optional change runs only after the wait, so it acts on a page that has finished loading
    // or failed.
    if (change)
        change(page);
    // Ten event passes let the reactions to change and any pending repaints finish before the
    // grab.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const QImage image = page->grab().toImage();
    // The empty source restores the normal clock, so later entries in the same process do not see
    // the fixed day.
    Clock::setSource({});
    return image;
}

// Like renderPage without the load wait, for dialogs that do not talk to the server.
QImage renderDialog(QWidget* widget, QSize size)
{
    widget->resize(size);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return widget->grab().toImage();
}

// Runs during static initialisation and registers every entry in this file; the bool exists only
// so the lambda is executed.
const bool registered = [] {
    add({QStringLiteral("documents_page"), [] { return documentsPage(serveSample); },
         [](QWidget* w) {
             return renderPage(w, {900, 820});
         }});
    // Opened from the profile: the way back names it.
    add({QStringLiteral("documents_over_profile"), [] { return documentsPage(serveSample); },
         [](QWidget* w) {
             // beneath lives until this lambda returns, so it spans the whole renderPage call.
             const ScreenBeneath beneath(w, QStringLiteral("nav.profile"));
             return renderPage(w, {900, 520});
         }});
    add({QStringLiteral("documents_page_intl"), [] { return documentsPage(serveSample); },
         [](QWidget* w) {
             return renderPage(w, {900, 740}, [](DocumentsPage* page) {
                 // Each of these object names must exist on the page, since findChild's result is
                 // dereferenced without a check.
                 page->findChild<QAbstractButton*>(QStringLiteral("docKindInvoice"))->click();
                 page->findChild<QAbstractButton*>(QStringLiteral("docFormatIntl"))->click();
                 page->findChild<QAbstractButton*>(QStringLiteral("docIncludePaid"))->click();
                 auto* currency = page->findChild<QComboBox*>(QStringLiteral("docCurrency"));
                 // setCurrentIndex does not emit activated, which Qt sends only on a user's
                 // choice. The signal is emitted by hand with the same index, 2 (the third item),
                 // for code that listens to activated.
                 currency->setCurrentIndex(2);
                 Q_EMIT currency->activated(2);
             });
         }});
    add({QStringLiteral("documents_empty"),
         [] {
             return documentsPage([] {
                 // Empty arrays on both routes give a page with no clients and no documents.
                 server().on("GET", "/employers", FakeAnswer::json(Json::array()));
                 server().on("GET", "/documents", FakeAnswer::json(Json::array()));
             });
         },
         [](QWidget* w) {
             return renderPage(w, {900, 520});
         }});
    add({QStringLiteral("documents_error"),
         [] {
             return documentsPage([] {
                 // Only /employers fails, with a 503 and a detail body, while /documents answers
                 // with an empty list. renderPage's wait can then end on a non-empty
                 // errorMessage() instead of documentsLoaded().
                 server().on("GET", "/employers", FakeAnswer{503, R"({"detail":"Service unavailable"})"});
                 server().on("GET", "/documents", FakeAnswer::json(Json::array()));
             });
         },
         [](QWidget* w) {
             return renderPage(w, {900, 360});
         }});
    add({QStringLiteral("documents_missing_requisites"),
         [] {
             // The dialog takes two lists of field names and a client name. This entry fills both
             // lists; the next one passes an empty first list.
             return static_cast<QWidget*>(new Backdrop(new MissingRequisitesDialog(
                 {QStringLiteral("full_name"), QStringLiteral("inn"), QStringLiteral("account")},
                 {QStringLiteral("inn"), QStringLiteral("contract")}, QStringLiteral("Acme Studio"))));
         },
         [](QWidget* w) {
             return renderDialog(w, {560, 520});
         }});
    add({QStringLiteral("documents_missing_client_requisites"),
         [] {
             return static_cast<QWidget*>(new Backdrop(
                 new MissingRequisitesDialog({}, {QStringLiteral("legal_name")}, QStringLiteral("Beta Foods"))));
         },
         [](QWidget* w) {
             return renderDialog(w, {560, 320});
         }});
    add({QStringLiteral("documents_date_picker"),
         [] {
             // The first argument formats a day for display with shortDate in the current
             // language. Noon keeps the QDateTime inside the given day. The three QDate values
             // that follow are passed in the order DatePickDialog defines.
             return static_cast<QWidget*>(new Backdrop(new DatePickDialog(
                 [](QDate day) { return shortDate(QDateTime(day, QTime(12, 0)), L10nContext::instance().language()); },
                 QDate(2025, 3, 1), QDate(2020, 1, 1), QDate(2026, 4, 15))));
         },
         [](QWidget* w) {
             return renderDialog(w, {520, 560});
         }});
    return true;
}();

} // namespace documents_snapshots
} // namespace wb::snapshot
