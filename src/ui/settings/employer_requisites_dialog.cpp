/*
 * Edits a client's requisites in a dialog card: each key of kKeys gets a labelled line edit filled
 * from the client's record, with Cancel and Save actions below. The constructor checks the record
 * with requisitesRead; when it does not read, every field is disabled, an error shows and Save
 * stays off. save gathers the trimmed fields, sends them through serverCall and, on success,
 * stores the server's returned client in the shared m_result and finishes the card; open awaits
 * the card and returns what m_result holds. m_saving keeps one save at a time and, together with
 * m_unreadable, decides whether Save is enabled.
 */
#include "ui/settings/employer_requisites_dialog.h"

#include "data/account_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/kit/format.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/server_call.h"
#include "ui/kit/work_guard.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/whole_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace wb {

namespace {

// The client's server id; a client record without one cannot be saved.
std::int64_t serverIdOf(const ServerEmployer& employer)
{
    if (employer.id)
        return *employer.id;
    // Runs inside the body passed to serverCall in save, so the throw ends that call.
    throw TypeError("employers: the client has no integer \"id\"");
}

// Whether the client's record says what its requisites are: its server id, and "requisites" as an object (or
// null, none yet) whose fields shown here are texts. Anything else would show blank fields, and a save would
// write the blanks over what the server holds.
bool requisitesRead(const ServerEmployer& employer)
{
    using Kind = ServerEmployer::RequisitesKind;
    // A null "requisites" (none yet) passes; an absent one or one of another kind fails.
    if (!employer.id || employer.requisitesKind == Kind::absent || employer.requisitesKind == Kind::other)
        return false;
    for (const char* key : EmployerRequisitesDialog::kKeys) {
        const Requisite* field = employer.requisites.find(QString::fromLatin1(key));
        // A key missing from the record passes; only a key present with a non-text value fails.
        if (field && !field->text)
            return false;
    }
    return true;
}

QString saveFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // A refusal that names a field reads as an invalid-field message with that field's label.
        if (const std::optional<QString> field = e.refusedField())
            return t(QStringLiteral("profile.invalidField"), {{QStringLiteral("field"), requisiteLabel(*field)}});
        return errorText(e);
    } catch (...) {
        return errorText(std::current_exception());
    }
}

} // namespace

EmployerRequisitesDialog::EmployerRequisitesDialog(AppScope& scope, ServerEmployer employer, QWidget* parent)
    : DialogCard(WbText([name = employer.name] {
                     return t(QStringLiteral("docs.employerTitle"), {{QStringLiteral("name"), name}});
                 }),
                 kBodyWidth, parent),
      m_scope(scope), m_employer(std::move(employer))
{
    setObjectName(QStringLiteral("employerRequisitesDialog"));
    // A client's name is shown as typed, never as markup.

    const Requisites& requisites = m_employer.requisites;
    QVBoxLayout* col = body();
    col->setSpacing(6);
    // m_labels[i] and m_fields[i] line up by index with kKeys[i].
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const QString key = QString::fromLatin1(kKeys[i]);
        auto* label = new QLabel(bodyWidget());
        label->setObjectName(QStringLiteral("requisiteLabel_") + key);
        label->setFont(wbFont(13, QFont::DemiBold));
        auto* edit = new QLineEdit(bodyWidget());
        holdWholeText(edit);
        edit->setText(requisites.text(key));
        edit->setObjectName(QStringLiteral("requisite_") + key);
        label->setBuddy(edit);
        col->addWidget(label);
        col->addWidget(edit);
        col->addSpacing(6);
        m_labels[i] = label;
        m_fields[i] = edit;
        // Enter saves, as the default button of a desktop dialog would.
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            // A second Enter while a save runs starts nothing.
            if (!m_saving)
                detach(save());
        });
    }
    m_errorLabel = new QLabel(bodyWidget());
    m_errorLabel->setObjectName(QStringLiteral("requisitesError"));
    // Plain text, so server messages and client names never render as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    col->addWidget(m_errorLabel);
    col->addStretch(1);

    m_cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("requisitesCancel"));
    m_save = addAction(translated("common.save"), ActionKind::filled, QStringLiteral("requisitesSave"));
    // finish() with no value leaves m_result as it was.
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            detach(save());
    });

    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();

    // Checked after every widget exists; setSaving(false) applies m_unreadable to the Save button.
    if (!requisitesRead(m_employer)) {
        m_unreadable = true;
        for (QLineEdit* edit : m_fields)
            edit->setEnabled(false);
        setErrorText(wb::errorText(std::make_exception_ptr(TypeError("employers: the requisites do not read"))));
        setSaving(false);
    }
}

QCoro::Task<std::optional<ServerEmployer>> EmployerRequisitesDialog::open(AppScope& scope, ServerEmployer employer)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return std::nullopt;
    auto* dialog = new EmployerRequisitesDialog(scope, std::move(employer));
    // The shared result is taken before the dialog is shown, so it can still be read after showing
    // ends.
    const std::shared_ptr<std::optional<ServerEmployer>> result = dialog->m_result;
    auto shown = shell->showDialog(dialog);
    co_await shown;
    co_return std::move(*result);
}

QLineEdit* EmployerRequisitesDialog::field(const char* key) const
{
    // Linear match of the C strings; an unknown key gives null.
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (std::strcmp(kKeys[i], key) == 0)
            return m_fields[i];
    }
    return nullptr;
}

void EmployerRequisitesDialog::setErrorText(std::optional<QString> text)
{
    m_error = std::move(text);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // The card re-measures, since the error line adds or removes height.
    updateGeometry();
}

void EmployerRequisitesDialog::setSaving(bool saving)
{
    m_saving = saving;
    setControlEnabled(m_save, !saving && !m_unreadable);
}

QCoro::Task<> EmployerRequisitesDialog::save()
{
    // An unreadable record never saves, even when save is called directly.
    if (m_saving || m_unreadable)
        co_return;
    setSaving(true);
    setErrorText(std::nullopt);
    Requisites requisites;
    // Each field is trimmed; a field left empty sends an empty text.
    for (size_t i = 0; i < kKeys.size(); ++i)
        requisites.set(QString::fromLatin1(kKeys[i]), m_fields[i]->text().trimmed());

    const WorkGuard guard(this);
    AccountApi& api = m_scope.accountApi();
    // Captures by reference are fine: the call is awaited on the next line, while requisites and
    // api still live.
    auto saving = serverCall([&]() -> QCoro::Task<ServerEmployer> {
        const std::int64_t id = serverIdOf(m_employer);
        auto pending = api.updateEmployerRequisites(id, std::move(requisites));
        co_return co_await std::move(pending);
    });
    CallResult<ServerEmployer> answer = co_await std::move(saving);
    // A closed dialog touches nothing.
    if (!guard)
        co_return;
    if (answer) {
        *m_result = std::move(*answer);
        finish(true);
        co_return;
    }
    setErrorText(saveFailureText(answer.failure()));
    setSaving(false);
    // The error sits under the last field; in a short window the body scrolls it into view once laid out.
    QTimer::singleShot(0, this, [this] {
        if (m_errorLabel->isVisible())
            scrollArea()->ensureWidgetVisible(m_errorLabel);
    });
}

void EmployerRequisitesDialog::restyle()
{
    const WbColors& c = wb();
    for (size_t i = 0; i < kKeys.size(); ++i) {
        m_labels[i]->setText(requisiteLabel(QString::fromLatin1(kKeys[i])));
        m_labels[i]->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    }
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
}

} // namespace wb
