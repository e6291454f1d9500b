/*
 * Tests the dialog that edits an employer's eight requisites and saves them with a PATCH to the
 * server. The fixture starts EmployerRequisitesDialog::open, keeps the returned task, and finds
 * the dialog as the shell's top dialog. It then reaches each control by its object name. Tests
 * fill or press those controls, script the fake service's answers, and check three things: the
 * requests sent, what the dialog shows, and the value the task finishes with once the dialog has
 * closed.
 */
#include "ui/settings/employer_requisites_dialog.h"

#include "ui/kit/error_text.h"

#include "support/answer_gate.h"
#include "support/screen_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace employer_requisites_dialog_test {

// Table order of the requisite keys: values() reads the fields in this order, and the first test
// expects labels and fields to run down the body in the same order.
constexpr const char* kKeys[] = {"legal_name", "inn", "kpp", "ogrn", "address", "contract", "country", "email"};

// Each test opens one dialog for employer 5 through the fixture and reads its controls back by
// object name.
class EmployerRequisitesDialogTest : public test::ScreenTest
{
protected:
    // English is set before any dialog opens because the tests compare exact English texts.
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        showWindow(640, 900);
    }

    // Builds an employer with id 5, which is why requests are looked for at "/employers/5"; for
    // example, acme(nullptr) gives {"id":5,"name":"Acme","requisites":null}.
    static Json acme(Json requisites = Json::object())
    {
        Json e{{"id", 5}, {"name", "Acme"}};
        e["requisites"] = std::move(requisites);
        return e;
    }

    // The task is stored rather than awaited here: the dialog must already be on the shell's stack
    // when open() first returns, and result() awaits the task only after the dialog has closed.
    EmployerRequisitesDialog* openDialog(Json employer = acme())
    {
        m_opening = EmployerRequisitesDialog::open(scope(), ServerEmployer::fromJson(employer));
        auto* dialog = shell.topDialogAs<EmployerRequisitesDialog>();
        EXPECT_TRUE(dialog);
        return dialog;
    }
    // What open() completed with; the dialog must have closed.
    std::optional<ServerEmployer> result()
    {
        EXPECT_TRUE(shell.dialogs().empty());
        return await(std::move(m_opening));
    }

    static QLineEdit* field(EmployerRequisitesDialog* d, const char* key)
    {
        // A field's object name is "requisite_" followed by its key, e.g. "requisite_inn".
        return d->findChild<QLineEdit*>(QStringLiteral("requisite_") + QString::fromLatin1(key));
    }
    static QPushButton* save(EmployerRequisitesDialog* d)
    {
        return d->findChild<QPushButton*>(QStringLiteral("requisitesSave"));
    }
    static QLabel* error(EmployerRequisitesDialog* d)
    {
        return d->findChild<QLabel*>(QStringLiteral("requisitesError"));
    }
    // One text per key in kKeys order, so a whole form compares as a single eight-item list.
    static QStringList values(EmployerRequisitesDialog* d)
    {
        QStringList out;
        for (const char* key : kKeys)
            out << field(d, key)->text();
        return out;
    }
    size_t patches() const { return env.service.requestsTo("PATCH", "/employers/5").size(); }

    // The pending result of open(): an empty optional means the dialog closed without a save.
    QCoro::Task<std::optional<ServerEmployer>> m_opening;
};

// Requisites arrive in any key order, with nulls, a missing key and an unknown key, and must still
// land in their own fields.
TEST_F(EmployerRequisitesDialogTest, ShowsTheEightFieldsInOrderFilledFromTheRequisites)
{
    EmployerRequisitesDialog* d = openDialog(acme({{"inn", "7700123456"},
                                                   {"legal_name", "ООО «Акме»"},
                                                   {"kpp", nullptr},
                                                   {"ogrn", nullptr},
                                                   {"address", "  Moscow, 1  "},
                                                   {"country", "RU"},
                                                   {"email", "docs@acme.test"},
                                                   {"extra", "ignored"}}));
    ASSERT_TRUE(d);
    deliverPosted();
    EXPECT_EQ(d->titleLabel()->text(), u"Details: Acme"_qs);
    // Null kpp and ogrn and the absent contract all show as empty. The address keeps its outer
    // spaces because trimming happens only on save. "extra" has no field.
    EXPECT_EQ(values(d), QStringList({u"ООО «Акме»"_qs, u"7700123456"_qs, QString(), QString(), u"  Moscow, 1  "_qs,
                                      QString(), u"RU"_qs, u"docs@acme.test"_qs}));

    // Label, then its field, in the table's order down the body.
    const QStringList labels = {u"Legal name"_qs, u"INN (tax ID)"_qs,
                                u"KPP"_qs,        u"OGRN (registration no.)"_qs,
                                u"Address"_qs,    u"Contract (number and date)"_qs,
                                u"Country"_qs,    u"E-mail for documents"_qs};
    // Walks down the body, checking that each label sits below the previous field and each field
    // below its own label.
    int lastY = -1;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        auto* label = d->findChild<QLabel*>(QStringLiteral("requisiteLabel_") + QString::fromLatin1(kKeys[i]));
        ASSERT_TRUE(label) << kKeys[i];
        EXPECT_EQ(label->text(), labels[static_cast<int>(i)]);
        QLineEdit* edit = field(d, kKeys[i]);
        EXPECT_GT(label->y(), lastY) << kKeys[i];
        EXPECT_GT(edit->y(), label->y()) << kKeys[i];
        lastY = edit->y();
        EXPECT_TRUE(edit->isVisible());
    }
    EXPECT_FALSE(error(d)->isVisible());
    EXPECT_EQ(save(d)->text(), u"Save"_qs);
    EXPECT_TRUE(save(d)->isEnabled());
}

// A null requisites value means none are set yet. The form is empty but editable, unlike a missing
// requisites key, which the unreadable-record test rejects.
TEST_F(EmployerRequisitesDialogTest, NullRequisitesAreNoneYetAndCanBeFilledIn)
{
    EmployerRequisitesDialog* d = openDialog(acme(nullptr));
    ASSERT_TRUE(d);
    EXPECT_EQ(values(d), QStringList(8, QString()));
    EXPECT_FALSE(d->unreadable());
    EXPECT_FALSE(error(d)->isVisible());
    EXPECT_TRUE(save(d)->isEnabled());
    EXPECT_TRUE(field(d, "inn")->isEnabled());
}

// Every key is sent, blank ones as "", in table order rather than in the order the employer held
// them.
TEST_F(EmployerRequisitesDialogTest, SavingSendsAllEightKeysTrimmedAndClosesWithTheAnswer)
{
    const Json answered{{"id", 5}, {"name", "Acme"}, {"requisites", {{"inn", "7700"}}}};
    service().on("PATCH", "/employers/5", FakeAnswer::json(answered));
    EmployerRequisitesDialog* d = openDialog(acme({{"legal_name", "Old name"}, {"email", "x@y.z"}}));
    ASSERT_TRUE(d);
    field(d, "legal_name")->setText(u"  ООО Акме \t"_qs);
    QTest::keyClicks(field(d, "inn"), u" 7700 "_qs);
    field(d, "address")->setText(u"    "_qs);
    field(d, "email")->clear();

    QTest::mouseClick(save(d), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
    const auto sent = service().requestsTo("PATCH", "/employers/5");
    ASSERT_EQ(sent.size(), 1u);
    // "  ООО Акме \t" trims to "ООО Акме" and " 7700 " to "7700"; the all-space address and the
    // cleared email become "".
    EXPECT_EQ(sent[0].body, R"({"requisites":{"legal_name":"ООО Акме","inn":"7700","kpp":"","ogrn":"","address":"",)"
                            R"("contract":"","country":"","email":""}})");
    const std::optional<ServerEmployer> closedWith = result();
    ASSERT_TRUE(closedWith);
    // The dialog completes with the server's answer, whose requisites hold only inn, not with the
    // values that were typed.
    EXPECT_EQ(*closedWith, ServerEmployer::fromJson(answered));
}

TEST_F(EmployerRequisitesDialogTest, EnterInAFieldSaves)
{
    service().on("PATCH", "/employers/5", FakeAnswer::json(acme()));
    EmployerRequisitesDialog* d = openDialog();
    ASSERT_TRUE(d);
    // Focus is set first so the typed keys and Return reach the country field.
    field(d, "country")->setFocus();
    QTest::keyClicks(field(d, "country"), u"DE"_qs);
    QTest::keyClick(field(d, "country"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
    EXPECT_EQ(patches(), 1u);
    EXPECT_TRUE(result());
}

TEST_F(EmployerRequisitesDialogTest, SaveIsOffWhileSavingAndOnAgainAfterAFailureWithTheTypedTextKept)
{
    // The gate holds the server's 422 answer until open() is called, which keeps the dialog in its
    // saving state.
    auto held = gate();
    service().on("PATCH", "/employers/5",
                 held->holding(FakeAnswer::json({{"detail", {{"field", "inn"}, {"code", "invalid"}}}}, 422)));
    EmployerRequisitesDialog* d = openDialog();
    ASSERT_TRUE(d);
    field(d, "inn")->setText(u"12ab"_qs);
    QTest::mouseClick(save(d), Qt::LeftButton);
    // Waits until the request has reached the service before checking that Save is disabled.
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    EXPECT_FALSE(save(d)->isEnabled());
    EXPECT_TRUE(d->saving());
    // Neither a second press nor Enter sends again while the first save runs.
    QTest::mouseClick(save(d), Qt::LeftButton);
    QTest::keyClick(field(d, "inn"), Qt::Key_Return);

    // Once released, the 422 names the inn field, so the message quotes that field's label and the
    // dialog stays open with "12ab" still typed.
    held->open();
    ASSERT_TRUE(waitUntil([&] { return save(d)->isEnabled(); }));
    EXPECT_EQ(error(d)->text(), u"Check the “INN (tax ID)” field"_qs);
    EXPECT_TRUE(error(d)->isVisible());
    EXPECT_EQ(shell.topDialog(), d);
    EXPECT_EQ(field(d, "inn")->text(), u"12ab"_qs);
    EXPECT_EQ(patches(), 1u);
}

TEST_F(EmployerRequisitesDialogTest, AFailedSaveExplainsItselfInsideTheDialog)
{
    struct Case
    {
        const char* name;
        int status; // 0: the server is not there at all
        const char* body;
        QString expected;
    };
    // Each case is a failure answer and the message it must produce inside the dialog: a named
    // string field cites its label, a string detail is quoted, and any other JSON detail is shown
    // as the raw body. A non-JSON body or no server at all gives a fixed text.
    const Case cases[] = {
        {"field named", 422, R"({"detail":{"field":"email"}})", u"Check the “E-mail for documents” field"_qs},
        {"detail text", 400, R"({"detail":"Contract is too long"})", u"Error: Contract is too long"_qs},
        {"detail object without field", 422, R"({"detail":{"code":"x"}})", u"Error: {\"detail\":{\"code\":\"x\"}}"_qs},
        {"field not text", 422, R"({"detail":{"field":7}})", u"Error: {\"detail\":{\"field\":7}}"_qs},
        {"plain body", 500, "oops", u"The server could not handle the request (error 500). Please try again later."_qs},
        {"no server", 0, "", u"No connection to the server. Check your internet."_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Status 0 stops the fake service so that no answer comes back at all.
        if (c.status == 0)
            service().stop();
        else
            service().on("PATCH", "/employers/5", FakeAnswer::text(c.status, c.body, "application/json"));
        EmployerRequisitesDialog* d = openDialog(acme({{"legal_name", "Acme LLC"}}));
        ASSERT_TRUE(d);
        field(d, "kpp")->setText(u"7701"_qs);
        QTest::mouseClick(save(d), Qt::LeftButton);
        // errorText() becoming set marks the end of the failed save.
        ASSERT_TRUE(waitUntil([&] { return d->errorText().has_value(); }));
        EXPECT_EQ(error(d)->text(), c.expected);
        EXPECT_TRUE(error(d)->isVisible());
        EXPECT_TRUE(save(d)->isEnabled());
        EXPECT_EQ(field(d, "kpp")->text(), u"7701"_qs);
        EXPECT_EQ(field(d, "legal_name")->text(), u"Acme LLC"_qs);
        EXPECT_EQ(shell.topDialog(), d);
        // Failures stay inside the dialog; no snack is raised.
        EXPECT_TRUE(shell.snacks.isEmpty());

        // The next try clears the error first.
        if (c.status != 0) {
            service().on("PATCH", "/employers/5", FakeAnswer::json(acme()));
            QTest::mouseClick(save(d), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
            EXPECT_TRUE(result());
        }
    }
}

TEST_F(EmployerRequisitesDialogTest, ARecordThatDoesNotSayWhatItHoldsShowsTheErrorAndCannotBeSaved)
{
    // Records the dialog must refuse: a missing, text, fractional, 1e300 or null id; missing
    // requisites; requisites that are not an object; a requisite value that is not text; and a
    // root that is not an object.
    const Json cases[] = {
        Json::object(),
        Json{{"name", "No id"}, {"requisites", Json::object()}},
        Json{{"id", "5"}, {"name", "Text id"}, {"requisites", Json::object()}},
        Json{{"id", 5.5}, {"name", "Fraction"}, {"requisites", Json::object()}},
        Json::parse(R"({"id": 1e300, "name": "Huge", "requisites": {}})"),
        Json{{"id", nullptr}, {"requisites", nullptr}},
        Json{{"id", 5}, {"name", "Acme"}},
        acme("text"),
        acme(Json::array({"a"})),
        acme(7),
        acme({{"inn", 7700123456}}),
        acme({{"legal_name", Json::object()}}),
        acme({{"email", false}}),
        Json::array({1, 2}),
        Json("just text"),
    };
    for (const Json& employer : cases) {
        SCOPED_TRACE(employer.dump());
        EmployerRequisitesDialog* d = openDialog(employer);
        ASSERT_TRUE(d);
        deliverPosted();
        EXPECT_TRUE(d->unreadable());
        EXPECT_TRUE(error(d)->isVisible());
        EXPECT_EQ(error(d)->text(), u"Error: The server sent an answer that could not be read."_qs);
        EXPECT_FALSE(save(d)->isEnabled());
        EXPECT_FALSE(field(d, "inn")->isEnabled());
        // Neither a click nor Enter in a field sends anything.
        QTest::mouseClick(save(d), Qt::LeftButton);
        QTest::keyClick(field(d, "inn"), Qt::Key_Return);
        deliverPosted();
        // finished().running() staying at 0 shows that neither the click nor Enter started a save.
        EXPECT_EQ(finished().running(), 0) << "nothing was sent";
        EXPECT_EQ(shell.topDialog(), d);
        // The dialog is dismissed and gone before the next case, so openDialog finds the new one
        // on top.
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
    // Across all cases, no PATCH was ever recorded.
    for (const auto& r : service().requests())
        EXPECT_NE(r.method, "PATCH") << r.path;
}

TEST_F(EmployerRequisitesDialogTest, CancelClosesWithNothingAndSendsNothing)
{
    EmployerRequisitesDialog* d = openDialog(acme({{"inn", "1"}}));
    ASSERT_TRUE(d);
    field(d, "inn")->setText(u"2"_qs);
    // Cancel completes open() with an empty optional even though inn was edited.
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("requisitesCancel")), Qt::LeftButton);
    EXPECT_FALSE(result());
    EXPECT_EQ(patches(), 0u);
}

TEST_F(EmployerRequisitesDialogTest, AnAnswerAfterTheDialogClosedIsDropped)
{
    auto held = gate();
    service().on("PATCH", "/employers/5", held->holding(FakeAnswer::json(acme({{"inn", "late"}}))));
    QPointer<EmployerRequisitesDialog> d = openDialog();
    ASSERT_TRUE(d);
    // The save is sent and held by the gate; the dialog is then dismissed before any answer
    // arrives.
    QTest::mouseClick(save(d.data()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    shell.dismissTop();
    ASSERT_TRUE(waitUntil([&] {
        // Posted deferred deletes are run by hand so that the QPointer turns null once the dialog
        // is really destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.isNull();
    }));
    EXPECT_FALSE(result()) << "the dismissal answered nothing";

    // Counts finished actions before release, so the wait below sees the held save finish exactly
    // once.
    const int before = finished().count();
    held->open();
    ASSERT_TRUE(waitUntil([&] { return held->answered() == 1 && finished().count() == before + 1; }));
    deliverPosted();
    // The late answer opens no dialog and raises no snack.
    EXPECT_EQ(shell.answers.size(), 1u);
    EXPECT_TRUE(shell.dialogs().empty());
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(EmployerRequisitesDialogTest, NamesAreShownAsTypedInTheTitle)
{
    // Names cover 500 characters, emoji, right-to-left text and HTML-like markup.
    for (const QString& name : {QString(500, QChar(u'W')), u"Студия 🎨"_qs, u"שלום עולם"_qs, u"<b>Bold</b>"_qs}) {
        Json employer = acme();
        employer["name"] = name.toStdString();
        EmployerRequisitesDialog* d = openDialog(employer);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titleLabel()->text(), u"Details: "_qs + name);
        // Plain-text format is what keeps "<b>Bold</b>" shown literally rather than rendered as
        // bold.
        EXPECT_EQ(d->titleLabel()->textFormat(), Qt::PlainText);
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
}

} // namespace employer_requisites_dialog_test
