/*
 * Builds the settings page: an interface section of preference controls, one editable row per
 * client taken from the scope's live list of employers, and a form that adds a client. Each update
 * of that list runs rebuild, which keeps a row per client uuid, hands it the fresh value through
 * setEmployer and then redoes the layout order and the Tab chain. A row's edits go through commit
 * or changeColor to write, which lays the new values over the row's copy as pending until every
 * write in flight has ended, so a list delivered meanwhile cannot undo them on screen. The page
 * follows which client field has the focus and commits it when the page is left or destroyed.
 */
#include "ui/settings/settings_page.h"

#include "data/account_api.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "models/task_values.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/kit/server_call.h"
#include "ui/kit/shell.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/settings/employer_requisites_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/page_bar.h"
#include "ui/kit/status_view.h"
#include "ui/kit/user_action.h"
#include "ui/kit/work_guard.h"
#include "ui/settings/projects_manager.h"
#include "ui/settings/report_links_dialog.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/color_palette.h"
#include "ui/controls/field_label.h"
#include "ui/controls/outside_press.h"
#include "ui/controls/prefs_controls.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/controls/wb_text.h"
#include "ui/controls/whole_text.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace wb {

namespace {

// Swatch side and gap in pixels, shared by each row's palette and the add form's palette so both
// draw alike.
constexpr int kSwatch = 20;
constexpr int kSwatchSpacing = 6;

// A free text field that never asks for more width than its share: long names scroll inside it.
QLineEdit* textField(const char* objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    holdWholeText(field);
    field->setObjectName(QString::fromLatin1(objectName));
    // Ignored horizontally: the grid's column stretches alone share out the width, whatever the
    // text's length, and 72 px keeps a field usable when space runs short.
    field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    field->setMinimumWidth(72);
    return field;
}

// A section heading; SettingsPage::refresh sets its text, uppercased, and its muted colour.
QLabel* sectionTitle(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont font = wbFont(12, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    return label;
}

void paintCard(QWidget* widget)
{
    QPainter p(widget);
    // The rounded hairline card behind every client row and the add form, radius 14, over the
    // widget's whole rect.
    paintHairlineCard(p, widget->rect(), 14);
}

// Notes that the Store write of a user action went through; the push after it may still fail.
template <typename T> QCoro::Task<> noteWritten(QCoro::Task<T> write, std::shared_ptr<bool> written)
{
    // If the write throws, the co_await rethrows it, the next line never runs and the flag stays
    // false; the caller reads the shared flag once the user action has ended, even when the row is
    // gone.
    co_await write;
    *written = true;
}

} // namespace

// ----- ColorSquare ------------------------------------------------------------------------------------------

ColorSquare::ColorSquare(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("employerColor"));
    setFixedSize(kSide, kSide);
}

void ColorSquare::setColorText(const QString& text)
{
    // Same text: no repaint.
    if (m_text == text)
        return;
    m_text = text;
    update();
}

QColor ColorSquare::color() const
{
    // Worked out from the text at each paint; only the text is kept.
    return recordColor(m_text);
}

void ColorSquare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    p.drawRoundedRect(QRectF(rect()), 5, 5);
}

// ----- EmployerRow ------------------------------------------------------------------------------------------

EmployerRow::EmployerRow(AppScope& scope, Employer employer, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_employer(std::move(employer))
{
    setObjectName(QStringLiteral("employerRow"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 12, 14);
    col->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    m_square = new ColorSquare(this);
    m_nameLabel = fieldLabel(this);
    m_rateLabel = fieldLabel(this);
    // Filled once: later versions of the client never overwrite what is being typed.
    m_name = textField("employerName", this);
    m_name->setText(m_employer.name);
    m_name->setCursorPosition(0);
    m_rate = textField("employerRate", this);
    // The text as shown is kept, and commit compares the field to it rather than to the number, so
    // a rate field nobody touched never sends a value.
    m_rateShown = taskvalues::moneyText(m_employer.hourlyRate);
    m_rate->setText(m_rateShown);
    // The labels above the fields name them, for a screen reader too.
    m_nameLabel->setBuddy(m_name);
    m_rateLabel->setBuddy(m_rate);
    // Labels sit in grid row 0, the square, the fields and the buttons in row 1 beneath them.
    grid->addWidget(m_square, 1, 0, Qt::AlignVCenter);
    grid->addWidget(m_nameLabel, 0, 1);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(m_rateLabel, 0, 2);
    grid->addWidget(m_rate, 1, 2);
    // Name and rate share the width 3 to 2; with the Ignored policy these stretches set the
    // fields' widths.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    m_projects = new WbIconButton(wbIcon(u"folder"), translated("filter.projects"), this);
    m_projects->setObjectName(QStringLiteral("employerProjects"));
    m_links = new WbIconButton(wbIcon(u"link"), translated("links.title"), this);
    m_links->setObjectName(QStringLiteral("employerLinks"));
    m_requisites = new WbIconButton(wbIcon(u"badge"), translated("docs.employerRequisites"), this);
    m_requisites->setObjectName(QStringLiteral("employerRequisites"));
    m_delete = new WbIconButton(wbIcon(u"trash"), translated("common.delete"), this);
    m_delete->setObjectName(QStringLiteral("employerDelete"));
    m_delete->setDanger(true);
    for (WbIconButton* b : {m_projects, m_links, m_requisites, m_delete})
        buttons->addWidget(b);
    grid->addLayout(buttons, 1, 3, Qt::AlignVCenter);
    col->addLayout(grid);

    m_palette = new ColorPalette(clientPalette(), kSwatch, kSwatchSpacing, this);
    m_palette->setChosen(m_employer.color);
    col->addWidget(m_palette);

    // Enter, or a press outside either field, commits; commit sends only what differs, so a repeat
    // with nothing edited writes nothing.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { detach(commit()); });
    connect(m_rate, &QLineEdit::returnPressed, this, [this] { detach(commit()); });
    new OutsidePressWatcher(m_name, [this] { detach(commit()); });
    new OutsidePressWatcher(m_rate, [this] { detach(commit()); });
    // A tap writes the colour at once; there is no separate confirm step.
    connect(m_palette, &ColorPalette::colorTapped, this, [this](const QString& color) { detach(changeColor(color)); });
    connect(m_projects, &QAbstractButton::clicked, this, [this] { detach(openProjects()); });
    connect(m_links, &QAbstractButton::clicked, this, [this] { detach(openLinks()); });
    connect(m_requisites, &QAbstractButton::clicked, this, [this] { detach(openRequisites()); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { detach(remove()); });

    m_square->setColorText(m_employer.color);
    // Labels and their colours follow theme and language changes.
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

// The list's value replaces the row's copy, then values still being written are laid over it
// again; the text fields are not touched.
void EmployerRow::setEmployer(Employer employer)
{
    m_employer = std::move(employer);
    applyPending();
}

// Merges pending values into the copy; only the square and the palette are updated from it, never
// the two text fields.
void EmployerRow::applyPending()
{
    if (m_pending.name)
        m_employer.name = *m_pending.name;
    if (m_pending.hourlyRate)
        m_employer.hourlyRate = *m_pending.hourlyRate;
    if (m_pending.color)
        m_employer.color = *m_pending.color;
    m_square->setColorText(m_employer.color);
    m_palette->setChosen(m_employer.color);
}

// Returns whether the Store write went through; the row's copy and m_pending end up either keeping
// the change or rolled back to before.
QCoro::Task<bool> EmployerRow::write(Employer before, EmployerChange change)
{
    // Taken into the row's own copy at once: a second commit before the list brings the written row back
    // finds nothing new to send.
    Pending mine;
    mine.name = change.name;
    mine.hourlyRate = change.hourlyRate;
    mine.color = change.color;
    if (mine.name)
        m_pending.name = mine.name;
    if (mine.hourlyRate)
        m_pending.hourlyRate = mine.hourlyRate;
    if (mine.color)
        m_pending.color = mine.color;
    // Counts writes in flight; the overlay is dropped only when the last of them ends.
    ++m_pending.writes;
    applyPending();

    // The row can be deleted while the action runs (rebuild removes rows of clients that have
    // gone), so the guard is checked before any member is touched again.
    WorkGuard guard(this);
    SyncEngine& engine = m_scope.syncEngine();
    auto written = std::make_shared<bool>(false);
    auto acting =
        runUserAction(engine, noteWritten(m_scope.store().updateEmployer(before, std::move(change)), written));
    co_await acting;
    // Row destroyed: only the shared flag may still be read.
    if (!guard)
        co_return *written;
    // A field is rolled back only while this write still owns it: if write A sends name "X" and
    // write B sends "Y" before A fails, m_pending.name is "Y", not "X", so A's failure leaves B's
    // name in place.
    if (!*written) {
        // Nothing was written: the copy goes back to what the client has, so the next commit offers the
        // typed text again, and the colour mark returns to the client's colour.
        if (mine.name && m_pending.name == mine.name) {
            m_pending.name.reset();
            if (m_employer.name == *mine.name)
                m_employer.name = before.name;
        }
        if (mine.hourlyRate && m_pending.hourlyRate == mine.hourlyRate) {
            m_pending.hourlyRate.reset();
            if (m_employer.hourlyRate == *mine.hourlyRate)
                m_employer.hourlyRate = before.hourlyRate;
        }
        if (mine.color && m_pending.color == mine.color) {
            m_pending.color.reset();
            if (m_employer.color == *mine.color)
                m_employer.color = before.color;
        }
    }
    // A list delivered after the last write has finished shows it: the client's own values count again.
    if (--m_pending.writes == 0)
        m_pending = Pending();
    // The square and palette now show either the kept or the rolled-back colour.
    applyPending();
    co_return *written;
}

QCoro::Task<> EmployerRow::commit()
{
    EmployerChange change;
    const QString name = m_name->text().trimmed();
    // Compared with the copy, which already holds any pending name, so a name still being written
    // is not sent twice.
    if (name != m_employer.name)
        change.name = name;
    const QString typedRate = m_rate->text();
    if (typedRate != m_rateShown) {
        // Parsed in the current language; a typed text that parses to the stored rate sends
        // nothing.
        const std::optional<double> rate = parseDecimal(typedRate, L10nContext::instance().language());
        // A rate that is not a number is reported, but a changed name in the same commit still
        // goes.
        if (!rate)
            showSnack(t(QStringLiteral("employers.rateNotNumber")));
        else if (*rate != m_employer.hourlyRate)
            change.hourlyRate = rate;
    }
    // No change: no write, and the pending count is left alone.
    if (!change.name && !change.hourlyRate)
        co_return;
    // Read before the change is moved into write.
    const bool sendsRate = change.hourlyRate.has_value();
    WorkGuard guard(this);
    auto writing = write(m_employer, std::move(change));
    const bool written = co_await writing;
    // The stored rate is now what the field holds: left as it is, it is no change, so a later rename never sends
    // it back over a rate another installation set meanwhile.
    if (guard && written && sendsRate && m_rate->text() == typedRate)
        m_rateShown = typedRate;
}

QCoro::Task<> EmployerRow::changeColor(QString color)
{
    // The row's current copy, pending values included, is passed as the value before the change.
    auto writing = write(m_employer, EmployerChange{.color = color});
    co_await writing;
}

QCoro::Task<> EmployerRow::openProjects()
{
    auto opening = ProjectsManager::open(m_scope, m_employer);
    co_await opening;
}

QCoro::Task<> EmployerRow::openLinks()
{
    // The links dialog needs the client's server id; a client that has none yet gets a note
    // instead.
    if (!m_employer.id) {
        showSnack(t(QStringLiteral("employers.notSynced")));
        co_return;
    }
    auto opening = ReportLinksDialog::open(m_scope, m_employer);
    co_await opening;
}

QCoro::Task<> EmployerRow::openRequisites()
{
    if (!m_employer.id) {
        showSnack(t(QStringLiteral("employers.notSynced")));
        co_return;
    }
    // The requisites live only on the server's record of the client.
    const std::int64_t id = *m_employer.id;
    // Kept in a local so that the steps after the awaits do not go through the row.
    AppScope& scope = m_scope;
    WorkGuard guard(this);
    // Fetches the server's whole list of clients and picks this one by id below.
    auto loading = serverCall(guard, scope.accountApi().employers(), showSnack);
    const CallResult<std::vector<ServerEmployer>> list = co_await std::move(loading);
    // A failed call or a row that has gone meanwhile ends here.
    if (!list || !guard)
        co_return;
    // If the server's list has no client with this id, nothing opens.
    for (const ServerEmployer& item : *list) {
        if (item.id != id)
            continue;
        auto opening = EmployerRequisitesDialog::open(scope, item);
        co_await opening;
        co_return;
    }
}

// Deletes through the Store after a confirm; the row itself leaves when the list update reaches
// rebuild.
QCoro::Task<> EmployerRow::remove()
{
    AppScope& scope = m_scope;
    WorkGuard guard(this);
    auto asking = ConfirmDialog::ask(t(QStringLiteral("employers.deleteConfirm")), t(QStringLiteral("common.delete")));
    const bool yes = co_await asking;
    // A row that has gone meanwhile belongs to a client that has left the list already.
    if (!yes || !guard)
        co_return;
    auto deleting = runUserAction(scope.syncEngine(), scope.store().deleteEmployer(m_employer));
    co_await deleting;
}

void EmployerRow::refresh()
{
    // Runs at construction and on every theme or language change.
    const WbColors& c = wb();
    m_nameLabel->setText(t(QStringLiteral("employers.name")));
    m_rateLabel->setText(t(QStringLiteral("employers.rate")));
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    m_nameLabel->setStyleSheet(muted);
    m_rateLabel->setStyleSheet(muted);
    update();
}

void EmployerRow::paintEvent(QPaintEvent*)
{
    paintCard(this);
}

// ----- AddEmployerForm --------------------------------------------------------------------------------------

AddEmployerForm::AddEmployerForm(AppScope& scope, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_color(clientPalette().first())
{
    setObjectName(QStringLiteral("addEmployerForm"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 14);
    col->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    m_nameLabel = fieldLabel(this);
    m_rateLabel = fieldLabel(this);
    // Enter in these two does nothing: only the button adds.
    m_name = textField("addEmployerName", this);
    m_rate = textField("addEmployerRate", this);
    m_nameLabel->setBuddy(m_name);
    m_rateLabel->setBuddy(m_rate);
    grid->addWidget(m_nameLabel, 0, 0);
    grid->addWidget(m_name, 1, 0);
    grid->addWidget(m_rateLabel, 0, 1);
    grid->addWidget(m_rate, 1, 1);
    // Name and rate fields split the width evenly.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    col->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(12);
    m_palette = new ColorPalette(clientPalette(), kSwatch, kSwatchSpacing, this);
    m_palette->setChosen(m_color);
    bottom->addWidget(m_palette, 1, Qt::AlignVCenter);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addEmployer"));
    m_add->setProperty("kind", QStringLiteral("filled"));
    m_add->setAutoDefault(false);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIconSize(QSize(16, 16));
    bottom->addWidget(m_add, 0, Qt::AlignRight | Qt::AlignVCenter);
    col->addLayout(bottom);

    // A tap only picks the colour for the next add; nothing is written.
    connect(m_palette, &ColorPalette::colorTapped, this, [this](const QString& color) { choose(color); });
    connect(m_add, &QPushButton::clicked, this, [this] { detach(add()); });

    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

void AddEmployerForm::choose(const QString& color)
{
    m_color = color;
    m_palette->setChosen(color);
}

QCoro::Task<> AddEmployerForm::add()
{
    // One client per press, also when the button is pressed again before the first write is done.
    if (m_adding)
        co_return;
    const QString name = m_name->text().trimmed();
    // An empty name adds nothing and says nothing.
    if (name.isEmpty())
        co_return;
    // An empty rate is no rate; a text that is no number is said so, rather than saved as a rate of 0.
    double rate = 0.0;
    if (!m_rate->text().trimmed().isEmpty()) {
        const std::optional<double> typed = parseDecimal(m_rate->text(), L10nContext::instance().language());
        if (!typed) {
            showSnack(t(QStringLiteral("employers.rateNotNumber")));
            co_return;
        }
        rate = *typed;
    }

    // Set before the await and cleared only if the form still exists, so presses during the write
    // return at once.
    m_adding = true;
    WorkGuard guard(this);
    SyncEngine& engine = m_scope.syncEngine();
    auto written = std::make_shared<bool>(false);
    auto acting = runUserAction(engine, noteWritten(m_scope.store().createEmployer(name, rate, m_color), written));
    co_await acting;
    // The form was destroyed during the write: nothing more is touched.
    if (!guard)
        co_return;
    m_adding = false;
    // A write that failed leaves everything as typed, so nothing has to be typed again.
    if (!*written)
        co_return;
    // Only a write that went through empties the fields and resets the colour to the palette's
    // first.
    m_name->clear();
    m_rate->clear();
    choose(clientPalette().first());
}

void AddEmployerForm::refresh()
{
    const WbColors& c = wb();
    m_nameLabel->setText(t(QStringLiteral("employers.name")));
    m_rateLabel->setText(t(QStringLiteral("employers.rate")));
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    m_nameLabel->setStyleSheet(muted);
    m_rateLabel->setStyleSheet(muted);
    m_add->setText(t(QStringLiteral("common.add")));
    m_add->setIcon(tintedIcon(u"plus", c.white));
    update();
}

void AddEmployerForm::paintEvent(QPaintEvent*)
{
    paintCard(this);
}

// ----- SettingsPage -----------------------------------------------------------------------------------------

SettingsPage::SettingsPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    // The page paints its own background between the bar and the body.
    setObjectName(QStringLiteral("settingsPage"));
    setAutoFillBackground(true);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new PageBar(QStringLiteral("settings"), translated("nav.settings"), this);
    m_back = bar->backButton();
    page->addWidget(bar);

    // The status view holds the scroll area as its content; rebuild decides whether that content
    // is shown.
    m_body = new StatusView(QStringLiteral("settings"), this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scrolled area follows the viewport's width, so the column never needs to scroll
    // sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("settingsArea"));
    auto* centre = new QHBoxLayout(area);
    centre->setContentsMargins(20, 24, 20, 40);
    centre->setSpacing(0);
    centre->addStretch(1);
    m_column = new QWidget(area);
    m_column->setObjectName(QStringLiteral("settingsColumn"));
    m_column->setMaximumWidth(kMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes nearly all extra width against the two stretches of 1 until it reaches
    // kMaxWidth; past that the stretches share the rest and keep it centred.
    centre->addWidget(m_column, 1000);
    centre->addStretch(1);
    m_scroll->setWidget(area);
    m_body->addContent(m_scroll);
    page->addWidget(m_body, 1);

    auto* col = new QVBoxLayout(m_column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_interfaceTitle = sectionTitle("settingsInterfaceTitle", m_column);
    col->addWidget(m_interfaceTitle);
    col->addSpacing(10);
    m_prefs = new PrefsControls(m_scope.prefs(), false, m_column);
    col->addWidget(m_prefs);
    col->addSpacing(24);
    m_divider = new QFrame(m_column);
    m_divider->setObjectName(QStringLiteral("settingsDivider"));
    m_divider->setFixedHeight(1);
    col->addWidget(m_divider);
    col->addSpacing(24);
    m_clientsTitle = sectionTitle("settingsClientsTitle", m_column);
    col->addWidget(m_clientsTitle);
    col->addSpacing(12);
    m_empty = new QLabel(m_column);
    m_empty->setObjectName(QStringLiteral("settingsNoClients"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(0, 12, 0, 12);
    m_empty->setFont(wbFont(14));
    // Shown by rebuild only when there are no clients.
    m_empty->hide();
    col->addWidget(m_empty);
    m_rowsBox = new QWidget(m_column);
    m_rowsBox->setObjectName(QStringLiteral("employerRows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    col->addWidget(m_rowsBox);
    col->addSpacing(24);
    m_addHeading = new QLabel(m_column);
    m_addHeading->setObjectName(QStringLiteral("settingsAddHeading"));
    m_addHeading->setFont(wbFont(15, QFont::DemiBold));
    col->addWidget(m_addHeading);
    col->addSpacing(10);
    m_form = new AddEmployerForm(m_scope, m_column);
    col->addWidget(m_form);
    col->addStretch(1);

    // The field being edited, kept while the focus is outside the page (a dialog, another window), so that
    // leaving the page can save it: by the time the page hides, the focus has moved to the screen beneath.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only focus moving into this page changes the record; focus going to a dialog or another
        // window keeps the last field.
        if (!now || !(now == this || isAncestorOf(now)))
            return;
        // The fields are children of their row; a row must also still be the one held for its
        // uuid, so one already taken out of the page is never recorded.
        auto* row = qobject_cast<EmployerRow*>(now->parentWidget());
        const bool field =
            row && m_rows.value(row->employer().uuid) == row && (now == row->nameField() || now == row->rateField());
        // Any other control on the page clears it: there is nothing to commit.
        m_editing = field ? row : nullptr;
    });
    // Every update of the employers query rebuilds the rows.
    connect(m_scope.employers(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
    rebuild();
}

SettingsPage::~SettingsPage()
{
    // The write runs on the scope, which outlives the page.
    commitEditing();
}

// Layout order, which after rebuild is the list's order.
QList<EmployerRow*> SettingsPage::rows() const
{
    QList<EmployerRow*> list;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* row = qobject_cast<EmployerRow*>(m_rowsLayout->itemAt(i)->widget()))
            list.append(row);
    }
    return list;
}

void SettingsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its pages too; only leaving the page takes the text.
    if (!event->spontaneous())
        commitEditing();
}

// Fire-and-forget; commit itself sends nothing when the field matches the stored value.
void SettingsPage::commitEditing()
{
    if (EmployerRow* row = m_editing.data())
        detach(row->commit());
}

void SettingsPage::refresh()
{
    const WbColors& c = wb();
    m_interfaceTitle->setText(t(QStringLiteral("prefs.interface")).toUpper());
    m_clientsTitle->setText(t(QStringLiteral("employers.title")).toUpper());
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    m_interfaceTitle->setStyleSheet(muted);
    m_clientsTitle->setStyleSheet(muted);
    m_empty->setText(t(QStringLiteral("employers.empty")));
    m_empty->setStyleSheet(muted);
    m_addHeading->setText(t(QStringLiteral("employers.add")));
    m_addHeading->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_divider->setStyleSheet(QStringLiteral("#settingsDivider { background-color: %1; }").arg(c.border.name()));
    m_body->errorLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_scroll->widget()->setStyleSheet(QStringLiteral("#settingsArea { background-color: %1; }").arg(c.bg.name()));
}

void SettingsPage::rebuild()
{
    LiveQuery<Employer>* list = m_scope.employers();
    // If showListsState does not clear the body for content, the rows are left as they are.
    if (!m_body->showListsState({list}))
        return;
    const auto employers = list->rows();

    // Rows are the clients' own: a row that stays keeps its widgets, and with them what is typed and the focus.
    QList<EmployerRow*> order;
    QSet<QString> present;
    // Reused by uuid, so a row's typed text and focus survive an update; a new uuid gets a new
    // row.
    for (const Employer& e : *employers) {
        present.insert(e.uuid);
        EmployerRow* row = m_rows.value(e.uuid);
        if (row) {
            row->setEmployer(e);
        } else {
            row = new EmployerRow(m_scope, e, m_rowsBox);
            m_rows.insert(e.uuid, row);
        }
        order.append(row);
    }
    // Rows whose client is no longer listed are dropped.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        EmployerRow* row = it.value();
        it = m_rows.erase(it);
        // Cleared so a later hide or the destructor does not commit into a row that is going away.
        if (m_editing == row)
            m_editing = nullptr;
        m_rowsLayout->removeWidget(row);
        // Hidden at once; deleteLater defers the deletion itself until control returns to the
        // event loop.
        row->hide();
        row->deleteLater();
    }
    // Only rows out of place move: layout [A,B,C] with order [B,A,C] moves B to index 0, after
    // which A sits at 1 and C at 2 and stay.
    for (int i = 0; i < order.size(); ++i) {
        if (m_rowsLayout->indexOf(order[i]) == i)
            continue;
        m_rowsLayout->removeWidget(order[i]);
        m_rowsLayout->insertWidget(i, order[i]);
    }
    chainRowsFocus(order);
    // Exactly one of the empty note and the row box is visible.
    m_empty->setVisible(order.isEmpty());
    m_rowsBox->setVisible(!order.isEmpty());
    m_body->showContent();
}

void SettingsPage::chainRowsFocus(const QList<EmployerRow*>& order)
{
    // A row made after the add form (a client just added) would follow the form in Tab order, and one moved
    // in the list would keep its old place: the keys go through the rows in list order, between the interface
    // controls above them and the form below. One walk of the window's chain finds every row's controls.
    QHash<QWidget*, QList<QWidget*>> controlsOf;
    QWidget* previous = nullptr;
    QWidget* const start = window();
    QWidget* w = start;
    do {
        // Only widgets that take focus themselves count; those that hand it to a proxy are
        // skipped.
        if (w->focusPolicy() != Qt::NoFocus && !w->focusProxy()) {
            if (m_prefs->isAncestorOf(w)) {
                // Ends as the last preference control in chain order, the one the first row's
                // controls follow.
                previous = w;
            } else if (m_rowsBox->isAncestorOf(w)) {
                // Climbs to the row: the direct child of the row box that holds the control.
                QWidget* row = w;
                while (row->parentWidget() != m_rowsBox)
                    row = row->parentWidget();
                controlsOf[row].append(w);
            }
        }
        w = w->nextInFocusChain();
    } while (w && w != start);
    for (EmployerRow* row : order) {
        for (QWidget* control : controlsOf.value(row)) {
            // With no preference control found, the first row's first control is left where it
            // was; each later control follows the one before it.
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

} // namespace wb
