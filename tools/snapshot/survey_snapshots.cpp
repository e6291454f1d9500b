// The survey and its results: the form with a message (wide and narrow), while sending, the thanks, the survey
// unavailable and still loading; the results with their summary and responses (wide and narrow), a refused
// load and no responses yet. The test stand-in of the survey endpoints answers on loopback, in process.
#include "snapshot_registry.h"

#include "data/api.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/secure_store.h"
#include "support/fake_service.h"
#include "support/fake_survey_service.h"
#include "ui/survey/survey_page.h"
#include "ui/survey/survey_results_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace wb::snapshot {
namespace survey_snapshots {

// Reads always yield nothing and writes are discarded, so no token survives; scopeFor sets the
// token directly on the API instead.
class NoSecrets final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Waits like spinUntil in the settings snapshots, but for 5000 ms by default; a timeout also
// passes silently here.
void pump(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs a fixed number of event rounds without waiting for any condition.
void settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

// What each stand-in does.
enum class Server
{
    answers,   // the survey, and results with sample responses
    noAnswers, // the survey, and results without responses
    accepts,   // the survey, taking every response
    holds,     // nothing ever answers
    fails,     // the survey fails, the results are refused
};

// `http` is declared before `survey`, which is built on a reference to it. No Stand is ever
// deleted, so its directory and scope last for the whole process.
struct Stand
{
    test::FakeService http;
    // Stays null for the holds and fails kinds, which register their routes on `http` by hand.
    std::unique_ptr<test::FakeSurveyService> survey;
    QTemporaryDir dir;
    AppScope* scope = nullptr;
};

// Three responses that differ in contact, flag and timestamp precision. The second has no wish,
// and the third has neither platforms nor wish.
void addSamples(test::FakeSurveyService& survey)
{
    survey.addResponse({{"tracking", "В таблице Google, вручную в конце дня"},
                        {"team", "solo"},
                        {"needs", {"timer", "invoices"}},
                        {"platforms", {"mac", "phone"}},
                        {"wish", "Счета в евро и напоминание, если таймер забыт"}},
                       "anna.petrova@example.com", true, "2026-03-05T11:07:09.250000Z");
    survey.addResponse({{"tracking", "Никак"}, {"team", "small"}, {"needs", {"reports"}}, {"platforms", {"linux"}}},
                       std::nullopt, false, "2026-03-06T08:30:00.000125Z");
    survey.addResponse({{"tracking", "Toggl"}, {"team", "medium"}, {"needs", {"reports", "offline"}}}, "@kenji", true,
                       "2026-03-07T19:45:12.500000Z");
}

// Makes one stand per kind the first time that kind is asked for, then returns the cached scope.
// `stand` is a reference into the map, so the assignment below stores the new stand there.
AppScope& scopeFor(Server kind)
{
    static std::map<Server, Stand*> stands;
    Stand*& stand = stands[kind];
    if (stand)
        return *stand->scope;
    stand = new Stand;
    // An answer marked to stall. The holds kind uses it on both GET routes; the answers kind uses
    // it on the POST route.
    test::FakeAnswer held;
    held.stall = true;
    switch (kind) {
    case Server::answers:
        stand->survey = std::make_unique<test::FakeSurveyService>(stand->http);
        addSamples(*stand->survey);
        // The sending form waits for its answer.
        stand->http.on("POST", "/public/survey", held);
        break;
    // Both kinds get a survey service with no sample responses. Only the answers kind stalls the
    // POST, so sends to the accepts kind complete, which survey_done relies on.
    case Server::noAnswers:
    case Server::accepts:
        stand->survey = std::make_unique<test::FakeSurveyService>(stand->http);
        break;
    case Server::holds:
        stand->http.on("GET", "/public/survey", held);
        stand->http.on("GET", "/survey/results", held);
        break;
    case Server::fails:
        // The survey fetch fails with 503 and the results fetch with 403, which drive the
        // unavailable and refused snapshots.
        stand->http.on("GET", "/public/survey", test::FakeAnswer::json(Json::object({{"detail", "down"}}), 503));
        stand->http.on("GET", "/survey/results", test::FakeAnswer::json(Json::object({{"detail", "admin only"}}), 403));
        break;
    }
    AppScope::Overrides o;
    const QString path = stand->dir.path();
    o.dataDirectory = [path] { return path; };
    o.apiBaseUrl = stand->http.baseUrl();
    o.secureStore = [] { return std::make_unique<NoSecrets>(); };
    stand->scope = new AppScope(std::move(o));
    pump([s = stand->scope] { return s->auth().value().ready; });
    stand->scope->api().setToken(QStringLiteral("tok"));
    return *stand->scope;
}

// WA_DontShowOnScreen lets show() run layout and polish for the grab without putting a window on
// screen. The page waits for `ready`, then `change` runs, then 10 rounds of events settle the
// result before the grab.
QImage renderSurvey(QWidget* widget, QSize size, const std::function<bool(SurveyPage*)>& ready,
                    const std::function<void(SurveyPage*)>& change = {})
{
    auto* page = static_cast<SurveyPage*>(widget);
    page->resize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    // The capture by reference is sound because pump returns before this function does.
    pump([&] { return ready(page); });
    if (change)
        change(page);
    settle();
    return page->grab().toImage();
}

bool formShown(SurveyPage* page)
{
    return page->loaded();
}

// Fills the tracking text and picks one team, two needs (timer and reports) and one platform. The
// contact and the wish stay empty.
void fillForm(SurveyPage* page)
{
    page->textField(QStringLiteral("tracking"))->setPlainText(QStringLiteral("В таблице, вручную в конце дня"));
    page->optionButton(QStringLiteral("team"), QStringLiteral("small"))->click();
    page->optionButton(QStringLiteral("needs"), QStringLiteral("timer"))->click();
    page->optionButton(QStringLiteral("needs"), QStringLiteral("reports"))->click();
    page->optionButton(QStringLiteral("platforms"), QStringLiteral("mac"))->click();
}

// Follows the same order as renderSurvey but has no change step.
QImage renderResults(QWidget* widget, QSize size, const std::function<bool(SurveyResultsPage*)>& ready)
{
    auto* page = static_cast<SurveyResultsPage*>(widget);
    page->resize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    pump([&] { return ready(page); });
    settle();
    return page->grab().toImage();
}

// Stops waiting on success and on a shown message alike, which covers both the loaded results and
// the refused load.
bool resultsDone(SurveyResultsPage* page)
{
    return page->loaded() || page->message().has_value();
}

// Each build makes a fresh page, while the scope is shared per kind: every snapshot using answers
// talks to the same stand and its samples.
const bool registered = [] {
    add({QStringLiteral("survey_form"), [] { return new SurveyPage(scopeFor(Server::answers)); },
         [](QWidget* w) {
             return renderSurvey(w, {900, 2060}, formShown, [](SurveyPage* page) {
                 // Only one answer, and a contact: the check names the first question left open.
                 page->optionButton(QStringLiteral("needs"), QStringLiteral("timer"))->click();
                 page->contactField()->setText(QStringLiteral("@anna"));
                 page->submitButton()->click();
             });
         }});
    add({QStringLiteral("survey_form_narrow"), [] { return new SurveyPage(scopeFor(Server::answers)); },
         [](QWidget* w) {
             return renderSurvey(w, {400, 2700}, formShown, [](SurveyPage* page) {
                 // The form is complete and has an email contact; with the answers kind the POST
                 // stalls, so the grab shows the page after submitting with no reply yet.
                 fillForm(page);
                 page->contactField()->setText(QStringLiteral("anna.petrova@example.com"));
                 page->submitButton()->click();
             });
         }});
    add({QStringLiteral("survey_sending"), [] { return new SurveyPage(scopeFor(Server::answers)); },
         [](QWidget* w) {
             return renderSurvey(w, {900, 2000}, formShown, [](SurveyPage* page) {
                 fillForm(page);
                 page->submitButton()->click();
             });
         }});
    add({QStringLiteral("survey_done"), [] { return new SurveyPage(scopeFor(Server::accepts)); },
         [](QWidget* w) {
             return renderSurvey(w, {900, 420}, formShown, [](SurveyPage* page) {
                 fillForm(page);
                 page->submitButton()->click();
                 // Pumps inside `change` until the accepts server has taken the response and the
                 // page reaches its done state; the settle step then follows.
                 pump([page] { return page->state() == SurveyPage::State::done; });
             });
         }});
    add({QStringLiteral("survey_unavailable"), [] { return new SurveyPage(scopeFor(Server::fails)); },
         [](QWidget* w) {
             return renderSurvey(w, {900, 300},
                                 [](SurveyPage* page) { return page->state() == SurveyPage::State::unavailable; });
         }});
    add({QStringLiteral("survey_loading"), [] { return new SurveyPage(scopeFor(Server::holds)); },
         [](QWidget* w) {
             // Ready at once, because the held GET never answers; the grab shows whatever the page
             // draws while it waits.
             return renderSurvey(w, {900, 300}, [](SurveyPage*) { return true; });
         }});
    add({QStringLiteral("survey_results"), [] { return new SurveyResultsPage(scopeFor(Server::answers)); },
         [](QWidget* w) {
             return renderResults(w, {900, 2700}, resultsDone);
         }});
    add({QStringLiteral("survey_results_narrow"), [] { return new SurveyResultsPage(scopeFor(Server::answers)); },
         [](QWidget* w) {
             return renderResults(w, {400, 3300}, resultsDone);
         }});
    add({QStringLiteral("survey_results_refused"), [] { return new SurveyResultsPage(scopeFor(Server::fails)); },
         [](QWidget* w) {
             // The 403 sets a message, which resultsDone accepts.
             return renderResults(w, {900, 260}, resultsDone);
         }});
    add({QStringLiteral("survey_results_empty"), [] { return new SurveyResultsPage(scopeFor(Server::noAnswers)); },
         [](QWidget* w) {
             return renderResults(w, {900, 1500}, resultsDone);
         }});
    add({QStringLiteral("survey_results_loading"), [] { return new SurveyResultsPage(scopeFor(Server::holds)); },
         [](QWidget* w) {
             // Ready at once; the held results request leaves the page loading.
             return renderResults(w, {900, 200}, [](SurveyResultsPage*) { return true; });
         }});
    return true;
}();

} // namespace survey_snapshots
} // namespace wb::snapshot
