/*
 * Builds the dialog card for one user of the admin list: a switch for the administrator role, an
 * error line, and Delete, Cancel and Save actions. The switch only writes m_admin; save sends the
 * role to adminPatchUser only when it differs from the entry, remove asks for a confirmation
 * before calling adminDeleteUser, and both close with finish(true) on success or show failureText
 * on failure. For the signed-in user the switch is disabled with a note and no Delete is offered.
 * An entry that does not read disables the switch and Save and shows an error at once.
 */
#include "ui/admin/user_dialog.h"
#include "models/errors.h"

#include "data/admin_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/kit/error_text.h"
#include "ui/admin/users_tab.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/server_call.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wb {

namespace {

// A refused change or deletion: the server keeps its last administrator, anything else is the usual message.
QString failureText(std::exception_ptr failure)
{
    // Rethrowing is how the failure's type is read; an ApiException with status 409 gets the
    // last-administrator text, and every other failure, another ApiException status included,
    // falls through to errorText.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (e.status == 409)
            return t(QStringLiteral("profile.lastAdmin"));
    } catch (...) {
    }
    return errorText(failure);
}

// An address has no spaces to wrap at: when it is wider than the title, it may break after its dots, "@", "_"
// and "-" instead of running out of the card.
QString wrappableTitle(const QString& name, const QFont& font, int width)
{
    // A name that fits is returned unchanged.
    if (QFontMetrics(font).horizontalAdvance(name) <= width)
        return name;
    QString out;
    for (const QChar c : name) {
        out += c;
        if (c == u'.' || c == u'@' || c == u'_' || c == u'-')
            out += QChar(0x200B);
    }
    return out;
}

} // namespace

UserDialog::UserDialog(AppScope& scope, AdminUser entry, QWidget* parent)
    : DialogCard(WbText(adminShownName(entry)), kWidth - 48, parent), m_scope(scope), m_entry(std::move(entry)),
      m_admin(m_entry.isAdmin)
{
    setObjectName(QStringLiteral("userDialog"));
    const QString name = adminShownName(m_entry);
    // The card is built first with the plain name, because the title label and its font exist only
    // then; the title is then replaced with one that decides the breaks from that font and width.
    const QFont titleFont = titleLabel()->font();
    const int titleWidth = kWidth - 48;
    setTitle(WbText([name, titleFont, titleWidth] { return wrappableTitle(name, titleFont, titleWidth); }));

    auto* switchRow = new QWidget(bodyWidget());
    auto* row = new QHBoxLayout(switchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_switchLabel = new QLabel(switchRow);
    m_switchLabel->setObjectName(QStringLiteral("userDialogAdminLabel"));
    m_switchLabel->setFont(wbFont(14, QFont::DemiBold));
    texts->addWidget(m_switchLabel);
    // Decided once; it chooses the note, the disabled switch and whether Delete exists.
    const bool me = isMe();
    if (me) {
        m_notSelf = new QLabel(switchRow);
        m_notSelf->setObjectName(QStringLiteral("userDialogNotSelf"));
        m_notSelf->setFont(wbFont(12));
        m_notSelf->setWordWrap(true);
        texts->addWidget(m_notSelf);
    }
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch(switchRow);
    m_switch->setObjectName(QStringLiteral("userDialogAdminSwitch"));
    m_switch->setChecked(m_admin);
    m_switch->setEnabled(!me);
    m_switchLabel->setBuddy(m_switch);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    body()->addWidget(switchRow);

    m_errorLabel = new QLabel(bodyWidget());
    m_errorLabel->setObjectName(QStringLiteral("userDialogError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(wbFont(13));
    m_errorLabel->setContentsMargins(0, 8, 0, 0);
    m_errorLabel->hide();
    body()->addWidget(m_errorLabel);
    body()->addStretch(1);

    if (!me) {
        m_delete = addAction(translated("common.delete"), ActionKind::text, QStringLiteral("userDialogDelete"));
        connect(m_delete, &QPushButton::clicked, this, [this] { detach(remove()); });
    }
    m_cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("userDialogCancel"));
    m_save = addAction(translated("common.save"), ActionKind::filled, QStringLiteral("userDialogSave"));

    // Toggling only records the choice; nothing is sent before Save.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) { m_admin = on; });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // A press while a save is in flight is ignored.
        if (!m_busy)
            detach(save());
    });

    followThemeAndLanguage(this, [this] {
        restyle();
        retranslate();
    });
    restyle();
    retranslate();

    // setBusy(false) runs again after m_unreadable is set, which disables Save while Cancel stays
    // usable.
    if (!m_entry.editable()) {
        m_unreadable = true;
        m_switch->setEnabled(false);
        setBusy(false);
        setError(errorText(std::make_exception_ptr(TypeError("admin users: the entry does not read"))));
    }
}

bool UserDialog::isMe() const
{
    const std::optional<std::int64_t> mine = m_scope.auth().value().userId;
    const std::optional<std::int64_t>& id = m_entry.id;
    // A missing id on either side counts as someone else.
    return mine && id && *mine == *id;
}

void UserDialog::setBusy(bool busy)
{
    m_busy = busy;
    // Save stays off while busy or for an unreadable entry; Delete also needs an id to send.
    setControlEnabled(m_save, !busy && !m_unreadable);
    if (m_delete)
        setControlEnabled(m_delete, !busy && m_entry.id.has_value());
}

void UserDialog::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // The card's size hint changes with the error line shown or hidden.
    updateGeometry();
}

QCoro::Task<> UserDialog::save()
{
    if (m_unreadable)
        co_return;
    AdminUserChange change;
    // An administrator switched off gives a change with isAdmin false; switched off and back on
    // gives an empty change, and the dialog closes with false, sending nothing.
    if (m_admin != m_entry.isAdmin)
        change.isAdmin = m_admin;
    if (change.empty()) {
        finish(false);
        co_return;
    }
    const std::optional<std::int64_t> id = m_entry.id;
    if (!id) {
        finish(false);
        co_return;
    }
    const WorkGuard guard(this);
    setBusy(true);
    auto pending = serverCall(m_scope.adminApi().adminPatchUser(*id, change));
    const CallResult<AdminUser> patched = co_await std::move(pending);
    if (!guard)
        co_return;
    if (patched) {
        finish(true);
        co_return;
    }
    // After a failure the controls come back so the change can be tried again.
    setBusy(false);
    setError(failureText(patched.failure()));
}

QCoro::Task<> UserDialog::remove()
{
    const std::optional<std::int64_t> id = m_entry.id;
    if (m_deleting || !id)
        co_return;
    const WorkGuard guard(this);
    // One deletion at a time: a second press while the first is asked or sent would only be refused.
    m_deleting = true;
    // The question names the user with the same name shown in the title.
    auto asking = ConfirmDialog::ask(
        t(QStringLiteral("admin.deleteConfirm"), {{QStringLiteral("email"), adminShownName(m_entry)}}),
        t(QStringLiteral("common.delete")), ConfirmDialog::YesKind::danger);
    const bool yes = co_await std::move(asking);
    if (!guard)
        co_return;
    // A refusal frees Delete again.
    if (!yes) {
        m_deleting = false;
        co_return;
    }
    auto pending = serverCall(m_scope.adminApi().adminDeleteUser(*id));
    const CallResult<void> deleted = co_await std::move(pending);
    if (!guard)
        co_return;
    // Reset before the result is read, so Delete can be pressed again after a failure.
    m_deleting = false;
    if (deleted) {
        finish(true);
        co_return;
    }
    setError(failureText(deleted.failure()));
}

void UserDialog::restyle()
{
    const WbColors& c = wb();
    m_switchLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    if (m_notSelf)
        m_notSelf->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    // Delete is styled in the danger colours and turns muted with no ground while disabled.
    if (m_delete)
        m_delete->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; } QPushButton:hover, QPushButton:pressed { background-color: %2; }"
                           "QPushButton:disabled { color: %3; background-color: transparent; }")
                .arg(c.danger.name(), c.dangerBg.name(), c.textMuted.name()));
}

void UserDialog::retranslate()
{
    m_switchLabel->setText(t(QStringLiteral("admin.isAdmin")));
    if (m_notSelf)
        m_notSelf->setText(t(QStringLiteral("admin.notSelf")));
}

} // namespace wb
