/*
 * Drives the report-links dialog against a local HTTP service and checks both what it shows and
 * which requests it sends. Each test registers answers for the /report-links endpoints, opens the
 * dialog for an employer, then clicks and types through it. Widgets are found by object name, so
 * renaming any of "linkRow", "linksNotice", "linksCreate" and the like breaks these tests. Gates
 * hold an answer back, so a test can look at the dialog while a request is still in flight.
 * Comparing the service's recorded request counts is how a test proves that a reload did or did
 * not happen.
 */
#include "ui/settings/report_links_dialog.h"
#include "data/reports_api.h"

#include "support/answer_gate.h"
#include "support/screen_test.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/status_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace report_links_dialog_test {

// Builds one item of the links list as the service sends it, always with an empty label;
// employerId lets a test mix in links of another employer (6 against Acme's 5) to check that only
// the client's own links are listed.
Json link(std::int64_t id, std::int64_t employerId, const char* token, const char* createdAt)
{
    return Json{{"id", id}, {"employer_id", employerId}, {"token", token}, {"label", ""}, {"created_at", createdAt}};
}

class ReportLinksDialogTest : public test::ScreenTest
{
protected:
    // The language is set before the window is shown, so every expected text below is the English
    // one unless a test switches it.
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        showWindow(760, 900);
    }

    // Server id 5 matches the employerId the tests give their own links; clearing it takes the
    // dialog down the path with no server id.
    static Employer acme()
    {
        Employer e;
        e.uuid = QStringLiteral("e-acme");
        e.id = 5;
        e.name = QStringLiteral("Acme");
        return e;
    }

    // The dialog is taken from the shell's top rather than from the task, so it is reachable while
    // the first load is still running; the task is kept in m_opening for as long as the test runs.
    ReportLinksDialog* openDialog(Employer employer = acme())
    {
        m_opening = ReportLinksDialog::open(scope(), std::move(employer));
        auto* dialog = shell.topDialogAs<ReportLinksDialog>();
        EXPECT_TRUE(dialog);
        return dialog;
    }
    // Returns null after a failed expectation when no dialog opened, so callers must ASSERT on the
    // result before using it.
    ReportLinksDialog* openLoaded(Employer employer = acme())
    {
        ReportLinksDialog* dialog = openDialog(std::move(employer));
        if (dialog) {
            EXPECT_TRUE(waitUntil([&] { return !dialog->state().loading; }));
        }
        return dialog;
    }

    // The links GET answers `lists` one after the other (the last one from then on).
    void answerLinks(std::vector<Json> lists)
    {
        // The counter sits in a shared_ptr, so every copy the service makes of the handler counts
        // the same calls.
        auto served = std::make_shared<std::atomic<size_t>>(0);
        service().on("GET", "/report-links", [lists = std::move(lists), served](const FakeRequest&) {
            const size_t n = served->fetch_add(1);
            // The n-th GET gets lists[n], and every call past the end gets the last list: with two
            // lists, calls 0, 1 and 2 get lists[0], lists[1] and lists[1]. lists must not be
            // empty.
            return FakeAnswer::json(lists[std::min(n, lists.size() - 1)]);
        });
    }

    // The base every expected link address starts with: loopback plus the port the test service
    // listens on.
    QString web() const { return QStringLiteral("http://127.0.0.1:%1").arg(env.service.port()); }
    size_t count(const char* method, const char* path) const { return env.service.requestsTo(method, path).size(); }

    // Rows hidden with hide() are skipped, so the count is what the user sees, which is how the
    // slice tests measure "Show more".
    static std::vector<QWidget*> rows(ReportLinksDialog* d)
    {
        std::vector<QWidget*> out;
        for (QWidget* w : d->findChildren<QWidget*>(QStringLiteral("linkRow"))) {
            if (!w->isHidden())
                out.push_back(w);
        }
        return out;
    }
    static QString text(QWidget* w, const char* name)
    {
        auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    static QStringList addresses(ReportLinksDialog* d)
    {
        QStringList out;
        for (QWidget* row : rows(d))
            out << text(row, "linkAddress");
        return out;
    }
    // Defaults to QPushButton; pass QWidget, QLabel or QAbstractButton when the child is not a
    // push button.
    template <typename T = QPushButton> static T* child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    static bool noticeShown(ReportLinksDialog* d) { return child<QWidget>(d, "linksNotice")->isVisible(); }
    static StatusView* list(ReportLinksDialog* d) { return child<StatusView>(d, "reportLinks"); }

    // Answers the confirmation on top: its question, then yes or no.
    QString answerConfirmation(bool yes)
    {
        // Returns the question so callers can check its wording; an empty string when no
        // confirmation is on top.
        auto* confirm = shell.topDialogAs<ConfirmDialog>();
        EXPECT_TRUE(confirm);
        if (!confirm)
            return {};
        const QString question = confirm->question();
        QTest::mouseClick(child(confirm, yes ? "confirmYes" : "confirmNo"), Qt::LeftButton);
        return question;
    }

    // Every text a widget of the application shows right now.
    static bool anyWidgetShows(const QString& secret)
    {
        // Walks every widget, hidden ones and ones waiting for deletion included, and checks
        // labels, line edits, tooltips and window titles, so a password still held by a hidden
        // label also counts as shown.
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* label = qobject_cast<QLabel*>(w); label && label->text().contains(secret))
                return true;
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->text().contains(secret))
                return true;
            if (w->toolTip().contains(secret) || w->windowTitle().contains(secret))
                return true;
        }
        return false;
    }

    // Holds the task returned by ReportLinksDialog::open for the rest of the test.
    QCoro::Task<> m_opening;
};

TEST_F(ReportLinksDialogTest, ListsOnlyThisClientsLinksInTheServersOrderWithTheTimeAsSent)
{
    // Link 1 belongs to employer 6, and ids arrive as 3 then 2 with times in two different
    // formats.
    answerLinks({Json::array({link(3, 5, "tok-c", "2024-05-07T09:05:00Z"), link(1, 6, "tok-other", "2024-05-01"),
                              link(2, 5, "tok-a", "2024-05-01T10:00:00.123456+03:00")})});
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->text(), u"Report links · Acme"_qs);
    EXPECT_EQ(d->webAppUrl(), web());

    ASSERT_TRUE(waitUntil([&] { return rows(d).size() == 2; }));
    // Only the two links of employer 5 are listed, in the order sent (3 before 2, not sorted by
    // id), each address built as web() plus "/report/" plus the token.
    EXPECT_EQ(addresses(d), QStringList({web() + u"/report/tok-c"_qs, web() + u"/report/tok-a"_qs}));
    const auto shown = rows(d);
    // The creation time is shown exactly as sent, fraction of seconds and offset included, with no
    // reformatting.
    EXPECT_EQ(text(shown[0], "linkCreated"), u"created 2024-05-07T09:05:00Z"_qs);
    EXPECT_EQ(text(shown[1], "linkCreated"), u"created 2024-05-01T10:00:00.123456+03:00"_qs);
    EXPECT_EQ(list(d)->state(), StatusView::State::content);
    EXPECT_FALSE(list(d)->progress()->isVisible());
    EXPECT_FALSE(noticeShown(d));

    auto* address = child<QLabel>(shown[0], "linkAddress");
    EXPECT_EQ(address->font().family(), ReportLinksDialog::monospaceFont(13).family());
    EXPECT_TRUE(address->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(child<QWidget>(shown[0], "linkRegenerate")->toolTip(), u"New password"_qs);
    EXPECT_EQ(child<QWidget>(shown[0], "linkDelete")->toolTip(), u"Delete"_qs);
    // Opening loads the list once and nothing else sends a GET.
    EXPECT_EQ(count("GET", "/report-links"), 1u);
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ReportLinksDialogTest, ALongListShowsASliceAndShowMoreAddsTheNextUntilAllAreShown)
{
    // With kRowsStep rows per slice, this needs three slices: kRowsStep, kRowsStep more, then the
    // last 20.
    const int total = 2 * ReportLinksDialog::kRowsStep + 20;
    Json answer = Json::array();
    std::vector<std::string> tokens;
    for (int i = 0; i < total; ++i) {
        tokens.push_back("tok-" + std::to_string(i));
        answer.push_back(link(i + 1, 5, tokens.back().c_str(), "2024-05-01"));
        // A foreign link is slipped in after the fourth own link, so the server sends total + 1
        // items while the state keeps total.
        if (i == 3)
            answer.push_back(link(9999, 6, "tok-other", "2024-05-01"));
    }
    answerLinks({answer});
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    ASSERT_TRUE(waitUntil([&] { return rows(d).size() == size_t(ReportLinksDialog::kRowsStep); }));
    QPushButton* more = d->moreButton();
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), u"Show more"_qs);
    EXPECT_EQ(d->state().links.size(), size_t(total));

    // A click counts only inside the button: wait until the layout has given it its place.
    ASSERT_TRUE(waitUntil([&] { return more->isVisible() && !more->size().isEmpty(); }));
    // Flushes posted events so the click lands on the button's final geometry.
    deliverPosted();
    QTest::mouseClick(more, Qt::LeftButton);
    // One press adds a second slice: kRowsStep to 2 * kRowsStep.
    EXPECT_EQ(rows(d).size(), size_t(2 * ReportLinksDialog::kRowsStep));
    more->setFocus();
    QTest::keyClick(more, Qt::Key_Space);
    // The keyboard press adds the last 20 rows, reaching total.
    EXPECT_EQ(rows(d).size(), size_t(total));
    EXPECT_FALSE(more->isVisible()) << "nothing more to show";
    // The keys went with the button to the first row it brought, not on to whatever follows it.
    EXPECT_TRUE(rows(d).at(2 * ReportLinksDialog::kRowsStep)->isAncestorOf(d->window()->focusWidget()));
    QStringList expected;
    for (const std::string& token : tokens)
        expected << web() + u"/report/"_qs + QString::fromStdString(token);
    EXPECT_EQ(addresses(d), expected) << "in the server's order, the button after the last row";

    // A reload (after a deletion, say) starts again from the first slice.
    setLanguage("ru");
    // Link 1 is the first row (token tok-0); deleting it triggers the second GET, which answers
    // the same list again.
    service().on("DELETE", "/report-links/1", FakeAnswer::empty());
    QTest::mouseClick(child<QAbstractButton>(rows(d)[0], "linkDelete"), Qt::LeftButton);
    answerConfirmation(true);
    ASSERT_TRUE(waitUntil(
        [&] { return count("GET", "/report-links") == 2 && rows(d).size() == size_t(ReportLinksDialog::kRowsStep); }));
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), u"Показать ещё"_qs);
}

TEST_F(ReportLinksDialogTest, ShowsTheProgressOnlyUntilTheFirstLoadHasEnded)
{
    // The gate holds the GET's answer until held->open(), leaving the dialog in its first load.
    auto held = gate();
    service().on("GET", "/report-links",
                 held->holding(FakeAnswer::json(Json::array({link(1, 5, "tok", "2024-01-01")}))));
    ReportLinksDialog* d = openDialog();
    ASSERT_TRUE(d);
    // Waiting for the GET to arrive proves the dialog has started loading before its state is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/report-links") == 1; }));
    EXPECT_TRUE(d->state().loading);
    EXPECT_EQ(list(d)->state(), StatusView::State::loading);
    EXPECT_TRUE(list(d)->progress()->isVisible());
    EXPECT_TRUE(rows(d).empty());

    // Releasing the answer ends the load; the progress then hides as the one row appears.
    held->open();
    ASSERT_TRUE(waitUntil([&] { return rows(d).size() == 1; }));
    EXPECT_FALSE(d->state().loading);
    EXPECT_FALSE(list(d)->progress()->isVisible());
}

TEST_F(ReportLinksDialogTest, AnUnreachableServerEndsLoadingWithTheEmptyTextAndAnError)
{
    struct Case
    {
        const char* name;
        bool stopService;
        const char* snackStart;
    };
    // The order matters: the stopped service is never started again, so the "no server" case must
    // come last.
    const Case cases[] = {
        // The fixture's server refuses everything with this answer.
        {"service unavailable", false, "Error: down"},
        {"no server at all", true, "No connection to the server. Check your internet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.snacks.clear();
        if (c.stopService)
            service().stop();
        ReportLinksDialog* d = openLoaded();
        ASSERT_TRUE(d);
        ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
        ASSERT_EQ(shell.snacks.size(), 1);
        EXPECT_TRUE(shell.snacks[0].startsWith(QString::fromUtf8(c.snackStart))) << shell.snacks[0].toStdString();
        // Neither a doubled "Error:" prefix nor an exception type name may reach the user.
        EXPECT_FALSE(shell.snacks[0].contains(u"Error: Error"_qs));
        EXPECT_FALSE(shell.snacks[0].contains(u"Exception"_qs)) << "the user reads no type name";
        // A failed load ends in the empty state with its usual text, not in a stuck progress.
        EXPECT_EQ(list(d)->state(), StatusView::State::empty);
        EXPECT_TRUE(list(d)->emptyLabel()->isVisible());
        EXPECT_EQ(list(d)->emptyLabel()->text(), u"No links yet."_qs);
        EXPECT_FALSE(list(d)->progress()->isVisible());
        EXPECT_EQ(shell.topDialog(), d) << "the dialog stays open";
        // Closing and flushing posted events before the next case makes openLoaded find the new
        // dialog, not this one.
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
}

TEST_F(ReportLinksDialogTest, CreateShowsTheNoticeFromTheAnswerAndListsTheNewLink)
{
    // The first GET answers an empty list and the reload after the create answers the new link.
    answerLinks({Json::array(), Json::array({link(9, 5, "tok-new", "2024-06-01T12:00:00Z")})});
    service().on("POST", "/report-links",
                 FakeAnswer::json({{"url_path", "/report/from-answer"}, {"password", "s3cret"}}));
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    EXPECT_EQ(list(d)->emptyLabel()->text(), u"No links yet."_qs);

    QPushButton* create = child(d, "linksCreate");
    EXPECT_EQ(create->text(), u"Create link"_qs);
    EXPECT_FALSE(create->icon().isNull());
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rows(d).size() == 1; }));

    const auto posts = service().requestsTo("POST", "/report-links");
    ASSERT_EQ(posts.size(), 1u);
    // The create request carries the employer's server id and an empty label.
    EXPECT_EQ(parseJson(posts[0].body), Json({{"employer_id", 5}, {"label", ""}}));
    // Two GETs: the first load and the reload after the create.
    EXPECT_EQ(count("GET", "/report-links"), 2u);

    EXPECT_TRUE(noticeShown(d));
    EXPECT_EQ(text(d, "linksNoticeTitle"), u"Save it now — the password is shown only once"_qs);
    // The notice address is web() plus the url_path from the POST answer, while the row uses the
    // listed token tok-new.
    EXPECT_EQ(text(d, "linksNoticeUrl"), u"URL: "_qs + web() + u"/report/from-answer"_qs);
    EXPECT_EQ(text(d, "linksNoticePassword"), u"Password: s3cret"_qs);
    EXPECT_TRUE(child<QLabel>(d, "linksNoticePassword")->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(child<QLabel>(d, "linksNoticePassword")->font().family(), ReportLinksDialog::monospaceFont(13).family());
    EXPECT_EQ(addresses(d), QStringList{web() + u"/report/tok-new"_qs});
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ReportLinksDialogTest, RegenerateShowsTheLinksAddressAndTheNewPasswordUntilHidden)
{
    // Two links, so clicking the second row shows that the regenerate goes to link 8, not to the
    // first one.
    answerLinks({Json::array({link(7, 5, "tok7", "2024-01-01"), link(8, 5, "tok8", "2024-01-02")})});
    service().on("POST", "/report-links/8/regenerate-password", FakeAnswer::json({{"password", "fresh-1"}}));
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    ASSERT_EQ(rows(d).size(), 2u);

    QTest::mouseClick(child<QAbstractButton>(rows(d)[1], "linkRegenerate"), Qt::LeftButton);
    EXPECT_EQ(answerConfirmation(true), u"Generate a new password? The old one stops working immediately."_qs);
    ASSERT_TRUE(waitUntil([&] { return noticeShown(d); }));
    // The notice address comes from the clicked row's token, since the regenerate answer holds
    // only a password.
    EXPECT_EQ(text(d, "linksNoticeUrl"), u"URL: "_qs + web() + u"/report/tok8"_qs);
    EXPECT_EQ(text(d, "linksNoticePassword"), u"Password: fresh-1"_qs);
    EXPECT_EQ(count("POST", "/report-links/8/regenerate-password"), 1u);
    EXPECT_EQ(count("GET", "/report-links"), 1u) << "the list is not loaded again";

    QPushButton* hide = child(d, "linksNoticeHide");
    EXPECT_EQ(hide->text(), u"Hide"_qs);
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(noticeShown(d));
    // Hiding clears the notice from the state too, not only from the screen.
    EXPECT_FALSE(d->state().notice);
    // No widget anywhere keeps the password once hidden.
    EXPECT_FALSE(anyWidgetShows(u"fresh-1"_qs));
    // Nothing brings it back: not a language change, not a reload.
    setLanguage("ru");
    setLanguage("en");
    EXPECT_FALSE(noticeShown(d));
    EXPECT_FALSE(anyWidgetShows(u"fresh-1"_qs));
}

TEST_F(ReportLinksDialogTest, CancellingEitherConfirmationSendsNothing)
{
    answerLinks({Json::array({link(7, 5, "tok7", "2024-01-01")})});
    struct Case
    {
        const char* button;
        const char* question;
        bool dismiss;
    };
    // Each button is turned down both ways: answering no, and dismissing the confirmation without
    // an answer.
    const Case cases[] = {
        {"linkRegenerate", "Generate a new password? The old one stops working immediately.", false},
        {"linkRegenerate", "Generate a new password? The old one stops working immediately.", true},
        {"linkDelete", "Delete this link? The client will lose access.", false},
        {"linkDelete", "Delete this link? The client will lose access.", true},
    };
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    ASSERT_EQ(rows(d).size(), 1u);
    // Every case works on the same single row; after each one the dialog must be back on top.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.dismiss ? " dismissed" : " cancelled"));
        QTest::mouseClick(child<QAbstractButton>(rows(d)[0], c.button), Qt::LeftButton);
        auto* confirm = shell.topDialogAs<ConfirmDialog>();
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->question(), QString::fromUtf8(c.question));
        if (c.dismiss)
            shell.dismissTop();
        else
            answerConfirmation(false);
        EXPECT_EQ(shell.topDialog(), d);
    }
    // A request through the same connection pool: whatever the dialog had sent is recorded by now.
    await(scope().reportsApi().getReportLinks());
    EXPECT_EQ(count("POST", "/report-links/7/regenerate-password"), 0u);
    EXPECT_EQ(count("DELETE", "/report-links/7"), 0u);
    // Two GETs: the dialog's own first load plus the test's request just above.
    EXPECT_EQ(count("GET", "/report-links"), 2u);
    EXPECT_EQ(rows(d).size(), 1u);
    EXPECT_FALSE(noticeShown(d));
}

TEST_F(ReportLinksDialogTest, DeleteAsksThenDeletesAndLoadsAgainKeepingTheNotice)
{
    // The first load lists links 7 and 8; the reload after the delete lists only 8.
    answerLinks({Json::array({link(7, 5, "tok7", "2024-01-01"), link(8, 5, "tok8", "2024-01-02")}),
                 Json::array({link(8, 5, "tok8", "2024-01-02")})});
    service().on("POST", "/report-links/7/regenerate-password", FakeAnswer::json({{"password", "pw7"}}));
    service().on("DELETE", "/report-links/7", FakeAnswer::empty());
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    ASSERT_EQ(rows(d).size(), 2u);
    // The regenerate on link 7 comes first so a notice is shown before its link is deleted.
    QTest::mouseClick(child<QAbstractButton>(rows(d)[0], "linkRegenerate"), Qt::LeftButton);
    answerConfirmation(true);
    ASSERT_TRUE(waitUntil([&] { return noticeShown(d); }));

    QTest::mouseClick(child<QAbstractButton>(rows(d)[0], "linkDelete"), Qt::LeftButton);
    auto* confirm = shell.topDialogAs<ConfirmDialog>();
    ASSERT_TRUE(confirm);
    // The delete confirmation names its yes button "Delete" rather than a plain yes.
    EXPECT_EQ(child(confirm, "confirmYes")->text(), u"Delete"_qs);
    answerConfirmation(true);
    // The delete triggers one reload, after which only tok8 is listed.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/report-links") == 2 && rows(d).size() == 1; }));
    EXPECT_EQ(count("DELETE", "/report-links/7"), 1u);
    EXPECT_EQ(addresses(d), QStringList{web() + u"/report/tok8"_qs});
    // The notice and its pw7 stay after the reload even though link 7 is gone.
    EXPECT_TRUE(noticeShown(d)) << "the notice outlives the link it belonged to";
    EXPECT_EQ(text(d, "linksNoticePassword"), u"Password: pw7"_qs);
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ReportLinksDialogTest, AFailedCallShowsItsStatusAndBodyOnceAndLeavesTheDialogAsItWas)
{
    answerLinks({Json::array({link(7, 5, "tok7", "2024-01-01")})});
    struct Case
    {
        const char* name;
        const char* method;
        const char* path;
        const char* button; // in the row, or the create action when null
    };
    // The create case has no confirmation; the row actions each pass through one first.
    const Case cases[] = {
        {"create", "POST", "/report-links", nullptr},
        {"regenerate", "POST", "/report-links/7/regenerate-password", "linkRegenerate"},
        {"delete", "DELETE", "/report-links/7", "linkDelete"},
    };
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fails one endpoint with status 500 and body "boom"; handlers from earlier
        // cases stay registered but are not called again.
        service().on(c.method, c.path, FakeAnswer::text(500, "boom"));
        shell.snacks.clear();
        if (c.button) {
            QTest::mouseClick(child<QAbstractButton>(rows(d)[0], c.button), Qt::LeftButton);
            answerConfirmation(true);
        } else {
            QTest::mouseClick(child(d, "linksCreate"), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
        // Exactly one message, naming only the status code; the response body is not shown.
        EXPECT_EQ(shell.snacks,
                  QStringList{u"The server could not handle the request (error 500). Please try again later."_qs});
        EXPECT_EQ(shell.topDialog(), d);
        EXPECT_EQ(addresses(d), QStringList{web() + u"/report/tok7"_qs});
        EXPECT_FALSE(noticeShown(d));
        // A failed action leaves the list as loaded: the one link, no notice, still one GET.
        EXPECT_EQ(count("GET", "/report-links"), 1u) << "nothing is loaded again";
    }
}

TEST_F(ReportLinksDialogTest, ANewPasswordForALinkNoLongerListedIsAnErrorAndKeepsTheNotice)
{
    // The second GET, sent by the create's reload, answers an empty list, so link 7 disappears
    // while its regenerate is held.
    answerLinks({Json::array({link(7, 5, "tok7", "2024-01-01")}), Json::array()});
    auto held = gate();
    service().on("POST", "/report-links/7/regenerate-password",
                 held->holding(FakeAnswer::json({{"password", "late"}})));
    service().on("POST", "/report-links", FakeAnswer::json({{"url_path", "/report/other"}, {"password", "made"}}));
    ReportLinksDialog* d = openLoaded();
    ASSERT_TRUE(d);
    QTest::mouseClick(child<QAbstractButton>(rows(d)[0], "linkRegenerate"), Qt::LeftButton);
    answerConfirmation(true);
    // The regenerate has reached the service and waits behind the gate.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/report-links/7/regenerate-password") == 1; }));

    // Meanwhile a create reloads the list, and link 7 is gone from it.
    QTest::mouseClick(child(d, "linksCreate"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/report-links") == 2 && rows(d).empty(); }));
    // The create's own password fills the notice while the regenerate is still pending.
    EXPECT_EQ(text(d, "linksNoticePassword"), u"Password: made"_qs);

    held->open();
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
    // When the held answer finally comes, the link it belongs to is no longer listed, so it ends
    // in an error message.
    EXPECT_EQ(shell.snacks[0], u"This link is no longer in the list, so its new password cannot be shown."_qs);
    EXPECT_EQ(text(d, "linksNoticePassword"), u"Password: made"_qs);
    // The late password is shown nowhere and the create's notice stays as it was.
    EXPECT_FALSE(anyWidgetShows(u"late"_qs));
}

TEST_F(ReportLinksDialogTest, ThePasswordIsGoneWithTheDialog)
{
    answerLinks({Json::array()});
    service().on("POST", "/report-links", FakeAnswer::json({{"url_path", "/report/x"}, {"password", "only-once-42"}}));
    QPointer<ReportLinksDialog> d = openLoaded();
    ASSERT_TRUE(d);
    QTest::mouseClick(child(d.data(), "linksCreate"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return noticeShown(d); }));
    ASSERT_TRUE(anyWidgetShows(u"only-once-42"_qs));

    QTest::mouseClick(child(d.data(), "linksClose"), Qt::LeftButton);
    EXPECT_TRUE(shell.dialogs().empty());
    // Closing hides the password at once, before the dialog is actually deleted.
    EXPECT_FALSE(anyWidgetShows(u"only-once-42"_qs)) << "not even while the closed card waits to be deleted";
    ASSERT_TRUE(waitUntil([&] {
        // Deferred deletes are flushed on every poll until the QPointer turns null, proving the
        // dialog object is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.isNull();
    }));
    EXPECT_FALSE(anyWidgetShows(u"only-once-42"_qs));
}

TEST_F(ReportLinksDialogTest, AnAnswerArrivingAfterTheDialogClosedChangesNothing)
{
    struct Case
    {
        const char* name;
        bool duringCreate;
    };
    // One case holds the first load's failing answer, the other holds a create's answer; both are
    // released only after the dialog is destroyed.
    for (const Case c : {Case{"first load", false}, Case{"create", true}}) {
        SCOPED_TRACE(c.name);
        auto held = gate();
        shell.snacks.clear();
        // Clearing recorded requests makes the counts below start from zero in each case.
        service().clearRequests();
        if (c.duringCreate) {
            answerLinks({Json::array()});
            service().on("POST", "/report-links",
                         held->holding(FakeAnswer::json({{"url_path", "/report/late"}, {"password", "late-pw"}})));
        } else {
            service().on("GET", "/report-links", held->holding(FakeAnswer::text(500, "late failure")));
        }
        QPointer<ReportLinksDialog> d = openDialog();
        ASSERT_TRUE(d);
        if (c.duringCreate) {
            // The create button is pressed only after the first load has ended.
            ASSERT_TRUE(waitUntil([&] { return !d->state().loading; }));
            QTest::mouseClick(child(d.data(), "linksCreate"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return count("POST", "/report-links") == 1; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return count("GET", "/report-links") == 1; }));
        }
        shell.dismissTop();
        // Waits until the dialog object is deleted, not merely closed, before releasing the
        // answer.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return d.isNull();
        }));

        const int before = finished().count();
        held->open();
        // Waits for the service to send the held answer and for the client to record one more
        // finished request, so the answer has really arrived before anything is checked.
        ASSERT_TRUE(waitUntil([&] { return held->answered() == 1 && finished().count() == before + 1; }));
        deliverPosted();
        EXPECT_TRUE(shell.snacks.isEmpty());
        EXPECT_TRUE(shell.dialogs().empty());
        // Still the one GET of the first load: the late answer triggered no reload.
        EXPECT_EQ(count("GET", "/report-links"), 1u) << "no reload after the close";
        EXPECT_FALSE(anyWidgetShows(u"late-pw"_qs));
    }
}

TEST_F(ReportLinksDialogTest, NamesAreShownAsTypedInTheTitle)
{
    answerLinks({Json::array()});
    // A very long name, Cyrillic with an emoji, right-to-left Hebrew, and text that looks like
    // HTML.
    const QString names[] = {
        QString(500, QChar(u'W')),
        u"Студия 🎨 «Кисть»"_qs,
        u"שלום עולם"_qs,
        u"<b>Bold</b> & <i>co</i>"_qs,
    };
    for (const QString& name : names) {
        Employer e = acme();
        e.name = name;
        ReportLinksDialog* d = openLoaded(e);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titleLabel()->text(), u"Report links · "_qs + name);
        // Plain text format keeps the HTML-like name literal instead of rendering it bold and
        // italic.
        EXPECT_EQ(d->titleLabel()->textFormat(), Qt::PlainText);
        // Each name gets its own dialog; closing it and flushing events keeps the next openLoaded
        // from finding the old one.
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
}

TEST_F(ReportLinksDialogTest, AClientWithoutAServerIdAsksNothing)
{
    Employer local = acme();
    // Without a server id the dialog has no employer to ask for, so no request should be sent.
    local.id.reset();
    ReportLinksDialog* d = openLoaded(local);
    ASSERT_TRUE(d);
    EXPECT_EQ(list(d)->state(), StatusView::State::empty);
    // Creating needs the server id, so the button stays disabled.
    EXPECT_FALSE(child(d, "linksCreate")->isEnabled());
    // A request through the same connection pool: whatever the dialog had sent is recorded by now.
    EXPECT_THROW(await(scope().reportsApi().getReportLinks()), ApiException);
    EXPECT_EQ(count("GET", "/report-links"), 1u) << "only the test's own request";
}

// A second press while the server makes the link would make another one and lose the first one's password.
TEST_F(ReportLinksDialogTest, PressesWhileALinkIsBeingMadeAreIgnored)
{
    // The second press comes either as a second mouse click or through click(), not a mouse event.
    for (const char* how : {"press after press", "press, then a keyboard click"}) {
        SCOPED_TRACE(how);
        // Recorded requests are cleared so each case counts only its own POSTs and GETs.
        env.service.clearRequests();
        answerLinks({Json::array(), Json::array({link(9, 5, "tok-new", "2024-06-01T12:00:00Z")})});
        auto held = gate();
        // Numbering each made link lets the password show which POST's answer the dialog used:
        // pw-1 means the first.
        auto made = std::make_shared<std::atomic<int>>(0);
        service().on("POST", "/report-links", held->holding([made](const FakeRequest&) {
            const int n = ++*made;
            return FakeAnswer::json(
                {{"url_path", "/report/made-" + std::to_string(n)}, {"password", "pw-" + std::to_string(n)}});
        }));
        ReportLinksDialog* d = openLoaded();
        ASSERT_TRUE(d);
        QPushButton* create = child(d, "linksCreate");
        ASSERT_TRUE(waitUntil([&] { return create->isVisible() && create->isEnabled(); }));
        QTest::mouseClick(create, Qt::LeftButton);
        if (std::string(how) == "press after press")
            QTest::mouseClick(create, Qt::LeftButton);
        else
            create->click();
        // The first POST has reached the service; events are flushed so any second press has been
        // handled before the answer is let through.
        ASSERT_TRUE(waitUntil([&] { return held->arrived() >= 1; }));
        deliverPosted();
        held->open();
        ASSERT_TRUE(waitUntil([&] { return rows(d).size() == 1 && create->isEnabled(); }))
            << rows(d).size() << " rows, enabled " << create->isEnabled() << " posts "
            << count("POST", "/report-links");
        deliverPosted();
        EXPECT_EQ(finished().running(QStringLiteral("/report-links")), 0);
        // Only one POST ever reached the service, so the second press was ignored, not queued.
        EXPECT_EQ(held->arrived(), 1);
        EXPECT_EQ(count("POST", "/report-links"), 1u);
        EXPECT_EQ(text(d, "linksNoticePassword"), u"Password: pw-1"_qs);
        // Closing the dialog and running its deferred delete leaves nothing open for the next
        // case.
        shell.closeDialog(d);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace report_links_dialog_test
