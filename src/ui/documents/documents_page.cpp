/*
 * Runs the documents page: a form that asks the server for a new act or invoice for one client
 * over a period, and a list of existing documents, each of which can be printed or deleted. load
 * fetches the clients, then the documents, into the optional members m_employers and m_documents.
 * Until they hold values the page shows a progress row, and refresh and rebuildList decide from
 * them what is visible. Each asynchronous step is a coroutine holding a WorkGuard and stops
 * writing to the page once its guard turns false. Creating first checks the requisites the server
 * says are missing, may send the user off to fill them in, and only then creates the document,
 * puts it at the top of the list and prints its PDF.
 */
#include "ui/documents/documents_page.h"

#include "ui/kit/error_text.h"
#include "ui/kit/page_section.h"

#include "data/account_api.h"
#include "data/documents_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "models/errors.h"
#include "platform/async.h"
#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/documents/document_pdf.h"
#include "ui/documents/document_print.h"
#include "ui/settings/employer_requisites_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/date_pick_dialog.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/server_call.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include "ui/controls/segmented.h"
#include "ui/controls/toggle_switch.h"
#include "ui/controls/wheel_guard.h"
#include "ui/controls/wrapped_label.h"
#include "ui/documents/document_row_column.h"
#include "ui/documents/missing_requisites_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wb {

namespace {

// The interface language, passed to the date and money formatters.
QString language()
{
    return L10nContext::instance().language();
}

// The page's form sits in one column; each control row is a plain box on a widget of its own.
struct FormRow
{
    QWidget* widget;
    QHBoxLayout* box;
};

// Zero margins keep every row flush with the form's column. The row widget is parented, so the
// form owns it.
FormRow formRow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return {widget, row};
}

// Waits for an object to be destroyed. The wait resumes from the event loop, never from inside the
// destruction itself, and a watched object that is already gone ends it at once.
QCoro::Task<> destroyedOf(QPointer<QObject> object)
{
    // A null QPointer means the object is already gone, so there is nothing to wait for.
    if (!object)
        co_return;
    QPromise<void> gone;
    QFuture<void> closed = gone.future();
    gone.start();
    // The connection is tied to this local object, so it is dropped when the coroutine frame ends
    // and the lambda can never reach gone after gone is destroyed.
    QObject context;
    QObject::connect(object.data(), &QObject::destroyed, &context, [&gone] { gone.finish(); });
    co_await closed;
}

// The kind's icon on its round badge.
QPixmap kindBadge(QStringView iconName, qreal ratio)
{
    const WbColors& c = wb();
    // The pixmap is sized in device pixels and set to the same ratio, so it paints as 36 by 36
    // logical pixels. For example, ratio 2 gives 72 by 72 real pixels.
    QPixmap badge(QSize(36, 36) * ratio);
    badge.setDevicePixelRatio(ratio);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accentBg);
    p.drawEllipse(QRectF(0, 0, 36, 36));
    // Centred as a label centres it: an icon that is not square comes out smaller than asked on one side.
    const QPixmap icon = tintedIcon(iconName, c.accentText).pixmap(QSize(18, 18), ratio);
    // alignedRect centres the icon's logical size in the 36-pixel square. An 18 by 18 icon lands
    // at (9, 9).
    p.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, icon.deviceIndependentSize().toSize(),
                                     QRect(0, 0, 36, 36))
                     .topLeft(),
                 icon);
    return badge;
}

// A row's text as its label shows it: cut as every list cuts a server's text, and with a place to break inside
// any word longer than a line can hold. A label's narrowest width is its longest word's, so one word of hundreds
// of letters (a client named without spaces) would widen the row, the list and the page past the window.
QString rowText(const QString& text)
{
    return wrappableText(text);
}

void textColour(QWidget* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// ----- document facts ---------------------------------------------------------------------------------------

QString documentPrintName(const BillingDocument& document)
{
    // The name is chosen from dataKind. Any value other than act gives the invoice prefix.
    const bool act = document.dataKind == QLatin1String("act");
    QString number = document.number;
    // Slashes, backslashes and control characters become underscores, so a number cannot create a
    // path or a broken file name. For example, act 12/3 gives act-12_3.pdf.
    for (QChar& ch : number) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            ch = QLatin1Char('_');
    }
    return (act ? QStringLiteral("act") : QStringLiteral("invoice")) + QLatin1Char('-') + number +
           QStringLiteral(".pdf");
}

// ----- DocumentsPage ----------------------------------------------------------------------------------------

DocumentsPage::DocumentsPage(AppScope& scope, QWidget* parent)
    : PageFrame(PageFrame::titled(QStringLiteral("account"), translated("nav.documents")), parent), m_scope(scope)
{
    setObjectName(QStringLiteral("documentsPage"));
    setAutoFillBackground(true);

    // The period starts as the whole previous month of the day the screen opens.
    const QDate today = Clock::now().toDateTime().toLocalTime().date();
    const QDate firstOfMonth(today.year(), today.month(), 1);
    m_to = firstOfMonth.addDays(-1);
    m_from = QDate(m_to.year(), m_to.month(), 1);

    addStatusRows();
    addNewDocumentSection();
    addListSection();
    connectForm();

    // A theme or language change retranslates and restyles the texts, and redraws the rows and
    // their badges.
    followThemeAndLanguage(this, [this] {
        refresh();
        rebuildList();
    });
    // At this point nothing is loaded, so refresh shows only the progress row and the list is
    // empty.
    refresh();
    rebuildList();
}

void DocumentsPage::addStatusRows()
{
    m_errorLabel = new InlineMessage(QStringLiteral("docsError"), InlineMessage::Tone::plain);
    m_errorLabel->setContentsMargins(0, 0, 0, 16);
    addChild(m_errorLabel);

    m_progressRow = new QWidget;
    auto* progressBox = new QVBoxLayout(m_progressRow);
    progressBox->setContentsMargins(0, 48, 0, 48);
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setObjectName(QStringLiteral("docsProgress"));
    // A 0 to 0 range makes the bar an indefinite busy indicator.
    m_progress->setRange(0, 0);
    m_progress->setFixedWidth(160);
    progressBox->addWidget(m_progress, 0, Qt::AlignCenter);
    addChild(m_progressRow);
}

void DocumentsPage::addNewDocumentSection()
{
    m_noEmployers = new QLabel;
    m_noEmployers->setObjectName(QStringLiteral("docsNoClients"));
    m_noEmployers->setWordWrap(true);

    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("docsForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    form->addWidget(kindAndFormatSelectors(m_form));
    form->addWidget(employerPicker(m_form));
    form->addWidget(periodPicker(m_form));
    form->addWidget(includePaidChoice(m_form));

    m_ruNote = new QLabel(m_form);
    m_ruNote->setObjectName(QStringLiteral("docRuNote"));
    m_ruNote->setWordWrap(true);
    form->addWidget(m_ruNote);

    m_create = new QPushButton(m_form);
    m_create->setObjectName(QStringLiteral("docCreate"));
    m_create->setProperty("kind", QStringLiteral("filled"));
    m_create->setAutoDefault(false);
    m_create->setCursor(Qt::PointingHandCursor);
    form->addWidget(m_create, 0, Qt::AlignLeft);

    // The section holds both the no-clients text and the form; refresh shows one of the two.
    m_newSection = new PageSection(translated("docs.new"), std::nullopt, nullptr, {m_noEmployers, m_form});
    m_newSection->setObjectName(QStringLiteral("docsNewSection"));
    addChild(m_newSection);
}

QWidget* DocumentsPage::kindAndFormatSelectors(QWidget* form)
{
    const auto [selectors, selectorRow] = formRow(form);
    selectorRow->setSpacing(12);
    m_kindAct = segment("docKindAct", nullptr);
    m_kindInvoice = segment("docKindInvoice", nullptr);
    m_formatRu = segment("docFormatRu", nullptr);
    m_formatIntl = segment("docFormatIntl", nullptr);
    selectorRow->addWidget(segmentedPair(m_kindAct, m_kindInvoice));
    selectorRow->addWidget(segmentedPair(m_formatRu, m_formatIntl));
    selectorRow->addStretch(1);
    return selectors;
}

QWidget* DocumentsPage::employerPicker(QWidget* form)
{
    auto* employerColumn = new QWidget(form);
    auto* employerBox = new QVBoxLayout(employerColumn);
    employerBox->setContentsMargins(0, 0, 0, 0);
    employerBox->setSpacing(6);
    m_employerLabel = new QLabel(employerColumn);
    m_employerLabel->setObjectName(QStringLiteral("docEmployerLabel"));
    employerBox->addWidget(m_employerLabel);
    const auto [employerRowWidget, employerRow] = formRow(employerColumn);
    m_employerBox = new QComboBox(employerRowWidget);
    keepWheelForFocused(m_employerBox);
    m_employerBox->setObjectName(QStringLiteral("docEmployer"));
    // The combo box sizes to 12 characters instead of its longest client name, so a long name
    // cannot widen the form.
    m_employerBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_employerBox->setMinimumContentsLength(12);
    m_requisites = new QPushButton(employerRowWidget);
    m_requisites->setObjectName(QStringLiteral("docEmployerRequisites"));
    m_requisites->setProperty("kind", QStringLiteral("text"));
    m_requisites->setAutoDefault(false);
    m_requisites->setCursor(Qt::PointingHandCursor);
    employerRow->addWidget(m_employerBox, 1);
    employerRow->addWidget(m_requisites);
    employerBox->addWidget(employerRowWidget);
    return employerColumn;
}

QWidget* DocumentsPage::periodPicker(QWidget* form)
{
    const auto [period, periodRow] = formRow(form);
    m_fromButton = new QPushButton(period);
    m_fromButton->setObjectName(QStringLiteral("docFrom"));
    m_toButton = new QPushButton(period);
    m_toButton->setObjectName(QStringLiteral("docTo"));
    for (QPushButton* button : {m_fromButton, m_toButton}) {
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto* dash = new QLabel(QStringLiteral("—"), period);
    dash->setObjectName(QStringLiteral("docPeriodDash"));
    m_currencyBox = new QComboBox(period);
    keepWheelForFocused(m_currencyBox);
    m_currencyBox->setObjectName(QStringLiteral("docCurrency"));
    // Each item's data is its code, which refreshForm looks up with findData.
    for (const char* code : {"RUB", "USD", "EUR"})
        m_currencyBox->addItem(QString::fromLatin1(code), QString::fromLatin1(code));
    periodRow->addWidget(m_fromButton);
    periodRow->addWidget(dash);
    periodRow->addWidget(m_toButton);
    periodRow->addSpacing(4);
    periodRow->addWidget(m_currencyBox);
    periodRow->addStretch(1);
    return period;
}

QWidget* DocumentsPage::includePaidChoice(QWidget* form)
{
    const auto [paidRowWidget, paidRow] = formRow(form);
    m_includePaidLabel = new QLabel(paidRowWidget);
    m_includePaidLabel->setObjectName(QStringLiteral("docIncludePaidLabel"));
    m_includePaidLabel->setWordWrap(true);
    m_includePaidSwitch = new ToggleSwitch(paidRowWidget);
    m_includePaidSwitch->setObjectName(QStringLiteral("docIncludePaid"));
    // The text beside the switch is its name.
    m_includePaidLabel->setBuddy(m_includePaidSwitch);
    paidRow->addWidget(m_includePaidLabel, 1);
    paidRow->addWidget(m_includePaidSwitch);
    return paidRowWidget;
}

void DocumentsPage::addListSection()
{
    m_emptyList = new QLabel;
    m_emptyList->setObjectName(QStringLiteral("docsEmpty"));
    m_emptyList->setWordWrap(true);
    m_list = new DocumentRowColumn;
    m_list->setObjectName(QStringLiteral("docsList"));
    m_listSection = new PageSection(translated("docs.list"), std::nullopt, nullptr, {m_emptyList, m_list});
    m_listSection->setObjectName(QStringLiteral("docsListSection"));
    addChild(m_listSection);
}

void DocumentsPage::connectForm()
{
    connect(m_kindAct, &QPushButton::clicked, this, [this] {
        m_kind = QStringLiteral("act");
        refreshForm();
    });
    connect(m_kindInvoice, &QPushButton::clicked, this, [this] {
        m_kind = QStringLiteral("invoice");
        refreshForm();
    });
    connect(m_formatRu, &QPushButton::clicked, this, [this] { setFormat(QStringLiteral("ru")); });
    connect(m_formatIntl, &QPushButton::clicked, this, [this] { setFormat(QStringLiteral("intl")); });
    // activated fires only on a user's choice. An item without data leaves the chosen client
    // unchanged.
    connect(m_employerBox, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_employerBox->itemData(index);
        if (id.isValid())
            m_employerId = id.toLongLong();
    });
    // refreshForm runs afterwards to show the box's index again from m_currency.
    connect(m_currencyBox, &QComboBox::activated, this, [this](int index) {
        m_currency = m_currencyBox->itemData(index).toString();
        refreshForm();
    });
    connect(m_includePaidSwitch, &QAbstractButton::toggled, this, [this](bool on) { m_includePaid = on; });
    connect(m_requisites, &QPushButton::clicked, this, [this] { detach(editEmployer()); });
    connect(m_fromButton, &QPushButton::clicked, this, [this] { detach(pickDate(true)); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { detach(pickDate(false)); });
    connect(m_create, &QPushButton::clicked, this, [this] { detach(createDocument()); });
}

// The earliest day the date dialogs offer.
QDate DocumentsPage::firstPickableDay()
{
    return {2020, 1, 1};
}

QDate DocumentsPage::lastPickableDay()
{
    // The latest pickable day is about a year past the current local date.
    return Clock::now().toDateTime().toLocalTime().addDays(366).date();
}

const std::vector<BillingDocument>& DocumentsPage::documents() const
{
    // Before the documents load, callers get a reference to this shared empty list.
    static const std::vector<BillingDocument> none;
    return m_documents ? *m_documents : none;
}

void DocumentsPage::showEvent(QShowEvent* event)
{
    PageFrame::showEvent(event);
    // Loading starts on the first show only. Later shows keep what is already loaded.
    if (m_started)
        return;
    m_started = true;
    detach(load());
}

// ----- loading ----------------------------------------------------------------------------------------------

QCoro::Task<> DocumentsPage::load()
{
    // The guard is checked after every await. Once it is false, results are dropped instead of
    // being written to the page.
    WorkGuard guard = m_loads.begin();
    auto loading = serverCall([&]() -> QCoro::Task<> {
        // Clients are fetched before documents, one request after the other.
        auto askingEmployers = m_scope.accountApi().employers();
        const std::vector<ServerEmployer> listed = co_await std::move(askingEmployers);
        if (!guard)
            co_return;
        auto askingDocuments = m_scope.documentsApi().documents();
        std::vector<BillingDocument> documents = co_await std::move(askingDocuments);
        if (!guard)
            co_return;
        std::vector<Employer> loaded;
        for (const ServerEmployer& employer : listed) {
            // One malformed client fails the whole load, so the page shows the error instead of a
            // partial list.
            if (!employer.wellFormed)
                throw TypeError("a client without an integer id or a text name");
            loaded.push_back({*employer.id, employer.name, employer});
        }
        m_employers = std::move(loaded);
        m_documents = std::move(documents);
        m_error.clear();
        // The first client is picked only when none is chosen yet, so a choice survives a reload.
        if (!m_employerId && !m_employers->empty())
            m_employerId = m_employers->front().id;
        rebuildEmployers();
        // The sections are shown before the rows go in: showing a section over a full list would lay every row
        // out again, once for each control whose visibility changes.
        refresh();
        rebuildList();
    });
    const CallResult<void> loaded = co_await std::move(loading);
    // A failure shows up in the error row. A non-empty m_error also hides the progress row.
    if (!loaded && guard) {
        m_error = errorText(loaded.failure());
        refresh();
    }
}

// ----- the form ---------------------------------------------------------------------------------------------

void DocumentsPage::setFormat(const QString& format)
{
    // The Russian format always uses RUB. Switching to international replaces RUB with USD but
    // keeps USD or EUR. For example, picking intl with RUB gives USD, and picking intl with EUR
    // stays EUR.
    m_format = format;
    if (m_format == QLatin1String("intl") && m_currency == QLatin1String("RUB"))
        m_currency = QStringLiteral("USD");
    if (m_format == QLatin1String("ru"))
        m_currency = QStringLiteral("RUB");
    refreshForm();
}

void DocumentsPage::setBusy(bool busy)
{
    m_busy = busy;
    refreshForm();
}

QCoro::Task<> DocumentsPage::pickDate(bool start)
{
    WorkGuard guard(this);
    auto picking = DatePickDialog::pick([](QDate selected) { return dayText(selected, language()); },
                                        start ? m_from : m_to, firstPickableDay(), lastPickableDay());
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!guard || !picked)
        co_return;
    const QDate day = *picked;
    // The period is kept ordered. A start picked after the end moves the end to that same day, and
    // an end picked before the start moves the start.
    if (start) {
        m_from = day;
        if (m_to < day)
            m_to = day;
    } else {
        m_to = day;
        if (m_from > day)
            m_from = day;
    }
    refreshForm();
}

std::optional<DocumentsPage::Employer> DocumentsPage::selectedEmployer() const
{
    // Returns nothing while clients are unloaded, when none is chosen, or when the chosen id is no
    // longer among the loaded clients.
    if (!m_employers || !m_employerId)
        return std::nullopt;
    for (const Employer& employer : *m_employers) {
        if (employer.id == *m_employerId)
            return employer;
    }
    return std::nullopt;
}

QCoro::Task<> DocumentsPage::editEmployer()
{
    const std::optional<Employer> employer = selectedEmployer();
    if (!employer)
        co_return;
    WorkGuard guard(this);
    auto editing = EmployerRequisitesDialog::open(m_scope, employer->object);
    const std::optional<ServerEmployer> updated = co_await std::move(editing);
    // Only a saved change triggers a reload of the whole page, which refreshes the client's name
    // and requisites.
    if (updated && guard) {
        auto loading = load();
        co_await std::move(loading);
    }
}

// ----- creating ---------------------------------------------------------------------------------------------

QCoro::Task<> DocumentsPage::createDocument()
{
    // The early return while busy keeps a second click from starting a second creation.
    if (!m_employerId || m_busy)
        co_return;
    WorkGuard guard(this);
    setBusy(true);
    // The request is the one the form showed when the user pressed the button, whatever changes meanwhile.
    DocumentsApi::NewDocument request;
    request.kind = m_kind;
    request.format = m_format;
    request.employerId = *m_employerId;
    request.from = m_from;
    request.to = m_to;
    request.currency = m_currency;
    request.includePaid = m_includePaid;

    // A failure is told below in the words of its kind, or only logged.
    auto creating = attemptCall([&]() -> QCoro::Task<> {
        // The requirements are asked for the chosen client and format before anything is created.
        auto asking = m_scope.documentsApi().documentRequirements(request.employerId, request.format);
        DocumentRequirements requirements = co_await std::move(asking);
        if (!guard)
            co_return;
        // ensureRequisites yields true only when nothing is missing. Otherwise the user has been
        // shown the missing-requisites dialog, and nothing is created in this call.
        auto checking = ensureRequisites(std::move(requirements));
        const bool complete = co_await std::move(checking);
        if (complete && guard) {
            auto creating = m_scope.documentsApi().createDocument(request);
            BillingDocument document = co_await std::move(creating);
            if (!guard)
                co_return;
            // A document can arrive before the list has loaded; in that case the list starts with
            // just this document.
            if (!m_documents)
                m_documents.emplace();
            // The new document goes first, matching a newest-first list, and is printed in the
            // same call. A PDF failure therefore ends up in the catch-all below.
            m_documents->insert(m_documents->begin(), document);
            rebuildList();
            auto printing = printDocument(std::move(document));
            co_await std::move(printing);
        }
    });
    const CallResult<void> created = co_await std::move(creating);

    std::optional<DocumentRequirements> missing;
    if (created.failed() && guard) {
        try {
            // The failure is rethrown so that a server error can be told apart from any other
            // exception.
            std::rethrow_exception(created.failure());
        } catch (const ApiException& e) {
            // A 409 that names no missing requisites gets the docs.nothing text. Any other server
            // error is shown in its own words.
            missing = DocumentsApi::missingRequisites(e);
            if (!missing && e.status == 409)
                showSnack(t(QStringLiteral("docs.nothing")));
            else if (!missing)
                showSnack(errorText(e));
        } catch (...) {
            // Not the server's answer (a document the PDF builder cannot lay out): not shown, only logged.
            reportUncaught(std::current_exception());
        }
    }
    // Requisites the server reports missing while creating lead to the same dialog. Its result is
    // not used to retry.
    if (missing && guard) {
        // Whatever the user does now, the document is asked for again by the user.
        auto checking = attemptCall(ensureRequisites(std::move(*missing)));
        const CallResult<bool> late = co_await std::move(checking);
        if (late.failed() && guard) {
            try {
                std::rethrow_exception(late.failure());
            } catch (const ApiException& e) {
                showSnack(errorText(e));
            } catch (...) {
                reportUncaught(std::current_exception());
            }
        }
    }
    // The button is re-enabled only while the page still exists.
    if (guard)
        setBusy(false);
}

QCoro::Task<bool> DocumentsPage::ensureRequisites(DocumentRequirements requirements)
{
    const QStringList user = std::move(requirements.missingUser);
    const QStringList employer = std::move(requirements.missingEmployer);
    // With nothing missing, the check passes at once without a dialog.
    if (user.isEmpty() && employer.isEmpty())
        co_return true;
    Shell* shell = Shell::current();
    // With no shell to show the dialog, the check fails and nothing is created.
    if (!shell)
        co_return false;
    WorkGuard guard(this);
    const std::optional<Employer> chosen = selectedEmployer();
    auto* dialog = new MissingRequisitesDialog(user, employer, chosen ? shownText(chosen->name) : QString());
    auto asking = shell->showDialog(dialog);
    const QVariant answer = co_await std::move(asking);
    if (!guard)
        co_return false;
    // The answer profile opens the profile page, waits for it to close and refreshes the account.
    // The answer employer edits the client. Any other answer does nothing. Every path past the
    // dialog returns false.
    if (answer == QStringLiteral("profile")) {
        Shell* current = Shell::current();
        if (!current)
            co_return false;
        // The page below is recorded so that a push which opened nothing new can be detected.
        const QPointer<QWidget> below = current->topPage();
        current->pushNamed(QStringLiteral("/profile"));
        QPointer<QWidget> profile = current->topPage();
        // Only a page the shell really opened is waited for; without one there is nothing to come back from.
        if (profile && profile != below && !profile->isAncestorOf(this)) {
            auto closing = destroyedOf(profile.data());
            co_await std::move(closing);
            if (!guard)
                co_return false;
        }
        auto refreshing = m_scope.account().refresh();
        co_await std::move(refreshing);
    } else if (answer == QStringLiteral("employer")) {
        auto editing = editEmployer();
        co_await std::move(editing);
    }
    co_return false;
}

// ----- printing and deleting --------------------------------------------------------------------------------

QCoro::Task<> DocumentsPage::printDocument(BillingDocument document)
{
    WorkGuard guard(this);
    // The file name is taken before the document is moved into the PDF builder.
    const QString name = documentPrintName(document);
    auto building = buildDocumentPdf(std::move(document));
    const QByteArray pdf = co_await std::move(building);
    if (!guard)
        co_return;
    // The PDF goes to the current printer under the file name built from the document.
    auto printing = DocumentPrinter::current().print(name, pdf);
    co_await std::move(printing);
}

QCoro::Task<> DocumentsPage::removeDocument(BillingDocument document)
{
    const std::optional<std::int64_t> id = document.id;
    // A document without an id cannot be deleted, so nothing is asked.
    if (!id)
        co_return;
    WorkGuard guard(this);
    auto asking = ConfirmDialog::ask(
        t(QStringLiteral("docs.deleteConfirm"), {{QStringLiteral("number"), shownText(document.number)}}),
        t(QStringLiteral("common.delete")));
    const bool yes = co_await std::move(asking);
    if (!yes || !guard)
        co_return;
    // A failed delete is reported through showSnack, and the list is left as it was.
    auto deleting = serverCall(guard, m_scope.documentsApi().deleteDocument(*id), showSnack);
    const CallResult<void> deleted = co_await std::move(deleting);
    if (!deleted || !guard)
        co_return;
    if (m_documents) {
        // Removal is by id, and the rebuild gives the remaining rows their new indexes.
        std::erase_if(*m_documents, [&](const BillingDocument& d) { return d.id == id; });
        rebuildList();
    }
}

// ----- drawing ----------------------------------------------------------------------------------------------

QString DocumentsPage::employerName(const BillingDocument& document) const
{
    const std::optional<std::int64_t> employerId = document.employerId;
    // Returns an empty name when the document has no client, clients are not loaded, or the client
    // is no longer listed.
    if (!employerId || !m_employers)
        return QString();
    for (const Employer& employer : *m_employers) {
        if (employer.id == *employerId)
            return employer.name;
    }
    return QString();
}

void DocumentsPage::refresh()
{
    const WbColors& c = wb();
    // Colours are turned into style-sheet rules so that a theme change restyles the labels.
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    const QString plain = QStringLiteral("color: %1;").arg(c.text.name());

    m_errorLabel->setMessage(m_error.isEmpty() ? std::nullopt : std::optional<QString>(m_error));
    // The progress row shows only while clients are unloaded and there is no error.
    m_progressRow->setVisible(!m_employers && m_error.isEmpty());

    // The new-document section appears once clients load, even if there are none. The no-clients
    // text then replaces the form.
    m_newSection->setVisible(m_employers.has_value());
    const bool anyEmployer = m_employers && !m_employers->empty();
    m_noEmployers->setText(t(QStringLiteral("employers.empty")));
    m_noEmployers->setStyleSheet(muted);
    m_noEmployers->setVisible(!anyEmployer);
    m_form->setVisible(anyEmployer);
    m_form->setStyleSheet(segmentSheet(c));

    m_kindAct->setText(t(QStringLiteral("docs.act")));
    m_kindInvoice->setText(t(QStringLiteral("docs.invoice")));
    m_formatRu->setText(t(QStringLiteral("docs.formatRu")));
    m_formatIntl->setText(t(QStringLiteral("docs.formatIntl")));
    m_employerLabel->setText(t(QStringLiteral("docs.employer")));
    m_employerLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(c.textMuted.name()));
    m_requisites->setText(t(QStringLiteral("docs.employerRequisites")));
    m_includePaidLabel->setText(t(QStringLiteral("docs.includePaid")));
    m_includePaidLabel->setStyleSheet(plain);
    m_ruNote->setText(t(QStringLiteral("docs.ruNote")));
    m_ruNote->setStyleSheet(muted);
    const QIcon calendar = tintedIcon(u"calendar", c.textMuted);
    m_fromButton->setIcon(calendar);
    m_toButton->setIcon(calendar);
    m_create->setIcon(tintedIcon(u"pdf", c.white));

    // The list section appears once documents have loaded.
    m_listSection->setVisible(m_documents.has_value());
    m_emptyList->setText(t(QStringLiteral("docs.empty")));
    m_emptyList->setStyleSheet(muted);
    refreshForm();
}

void DocumentsPage::refreshForm()
{
    m_kindAct->setChecked(m_kind == QLatin1String("act"));
    m_kindInvoice->setChecked(m_kind == QLatin1String("invoice"));
    m_formatRu->setChecked(m_format == QLatin1String("ru"));
    m_formatIntl->setChecked(m_format == QLatin1String("intl"));
    m_fromButton->setText(dayText(m_from, language()));
    m_toButton->setText(dayText(m_to, language()));
    m_currencyBox->setCurrentIndex(m_currencyBox->findData(m_currency));
    // The currency box is disabled in the Russian format, which fixes RUB.
    m_currencyBox->setEnabled(m_format != QLatin1String("ru"));
    m_includePaidSwitch->setChecked(m_includePaid);
    m_ruNote->setVisible(m_format == QLatin1String("ru"));
    m_create->setText(t(m_busy ? QStringLiteral("docs.creating") : QStringLiteral("docs.create")));
    // The button is disabled while busy and its text shows the creating state.
    setControlEnabled(m_create, !m_busy);
}

void DocumentsPage::rebuildEmployers()
{
    // The box is emptied even when clients are not loaded, so it never shows stale entries.
    m_employerBox->clear();
    if (!m_employers)
        return;
    for (const Employer& employer : *m_employers)
        m_employerBox->addItem(shownText(employer.name), QVariant::fromValue<qlonglong>(employer.id));
    // A chosen client that is gone after a reload stays chosen; the drop-down then shows no entry.
    m_employerBox->setCurrentIndex(m_employerId ? m_employerBox->findData(QVariant::fromValue<qlonglong>(*m_employerId))
                                                : -1);
}

void DocumentsPage::rebuildList()
{
    // An unloaded list counts as empty, but the empty-list text shows only after a load.
    const bool empty = !m_documents || m_documents->empty();
    m_emptyList->setVisible(m_documents && empty);
    if (empty) {
        m_list->reset(0, {}, m_create);
        m_list->hide();
        return;
    }
    // The rows take their colours from palettes, the theme's rules and two badges drawn here once: a style sheet
    // on the list would give every label and button of every row a style of its own to work out.
    m_actBadge = kindBadge(u"check", devicePixelRatioF());
    m_invoiceBadge = kindBadge(u"receipt", devicePixelRatioF());
    m_list->show();
    // Only the rows in view are made, now and as the list scrolls.
    m_list->reset(
        m_documents->size(), [this](size_t index) { return documentRow((*m_documents)[index], index); }, m_create);
}

QWidget* DocumentsPage::documentRow(const BillingDocument& document, size_t index)
{
    const WbColors& c = wb();
    auto* row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("docRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);

    const bool act = document.kind == QLatin1String("act");
    auto* icon = new QLabel(row);
    icon->setObjectName(act ? QStringLiteral("docIconAct") : QStringLiteral("docIconInvoice"));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(act ? m_actBadge : m_invoiceBadge);
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new WrappedLabel(row);
    title->setObjectName(QStringLiteral("docTitle"));
    title->setFont(wbFont(15, QFont::DemiBold));
    textColour(title, c.text);
    title->setText(t(act ? QStringLiteral("docs.act") : QStringLiteral("docs.invoice")) + QStringLiteral(" № ") +
                   rowText(document.number) + QStringLiteral(" · ") + rowText(employerName(document)));
    texts->addWidget(title);

    const QString& issuedOn = document.issuedOn;
    // The first ten characters of issuedOn are read as an ISO date. If they do not parse, the raw
    // text is shown instead.
    const QDate issued = QDate::fromString(issuedOn.left(10), Qt::ISODate);
    auto* subtitle = new WrappedLabel(row);
    subtitle->setObjectName(QStringLiteral("docSubtitle"));
    subtitle->setFont(wbFont(13));
    textColour(subtitle, c.textMuted);
    // A missing total is shown as 0.
    subtitle->setText((issued.isValid() ? dayText(issued, language()) : rowText(issuedOn)) + QStringLiteral(" · ") +
                      money(document.total.value_or(0.0), language()) + QLatin1Char(' ') + rowText(document.currency));
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    // The tip serves as both tooltip and accessible name, because these buttons have only an icon.
    auto iconButton = [row](const char* name, QStringView iconName, const QColor& colour, const QString& tip) {
        auto* button = new QPushButton(row);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("kind", QStringLiteral("text"));
        button->setIcon(tintedIcon(iconName, colour));
        button->setIconSize(QSize(18, 18));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    QPushButton* print = iconButton("docPrint", u"printer", c.accentText, t(QStringLiteral("docs.print")));
    QPushButton* remove = iconButton("docDelete", u"trash", c.danger, t(QStringLiteral("common.delete")));
    remove->setProperty("tone", QStringLiteral("danger"));
    line->addWidget(print, 0, Qt::AlignVCenter);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    // The rows are made again whenever the list changes, so a row's place names its document; the document, with
    // its data for the PDF, is copied only when it is used.
    connect(print, &QPushButton::clicked, this, [this, index] {
        if (m_documents && index < m_documents->size())
            detach(printDocument((*m_documents)[index]));
    });
    connect(remove, &QPushButton::clicked, this, [this, index] {
        if (m_documents && index < m_documents->size())
            detach(removeDocument((*m_documents)[index]));
    });
    return row;
}

} // namespace wb
