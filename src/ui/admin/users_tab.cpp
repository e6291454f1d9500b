#include "ui/admin/users_tab.h"

#include "data/admin_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"
#include "models/instant.h"
#include "platform/async.h"
#include "platform/timer_source.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/server_call.h"
#include "ui/kit/server_url.h"
#include "ui/admin/admin_list.h"
#include "ui/admin/user_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/avatar.h"
#include "ui/controls/elided_label.h"

#include <QApplication>
#include <QAction>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace wb {

namespace {

constexpr int kRowAvatarDiameter = 38;

QString firstCharacter(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

// The row's second line: the full name when there is one, the number of tasks, the day of registration.
QString detailsOf(const AdminUser& entry)
{
    QStringList parts;
    if (!entry.fullName.isEmpty())
        parts << entry.fullName;
    parts << t(QStringLiteral("admin.tasks"),
               {{QStringLiteral("count"), static_cast<qint64>(entry.tasks.value_or(0))}});
    if (!entry.createdAt.isEmpty()) {
        try {
            parts << shortDate(Instant::parseServer(entry.createdAt), L10nContext::instance().language());
        } catch (...) {
            // A date the server wrote in a form this build cannot read is left out rather than shown raw.
        }
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QString adminShownName(const AdminUser& entry)
{
    return entry.email.isEmpty() ? entry.username : entry.email;
}

QString adminAvatarLetter(const AdminUser& entry)
{
    for (const QString* text : {&entry.email, &entry.username}) {
        if (!text->isEmpty())
            return firstCharacter(*text).toUpper();
    }
    return QStringLiteral("?");
}

// ----- AdminUserRow -------------------------------------------------------------------------------------------

AdminUserRow::AdminUserRow(AdminUser entry, QWidget* parent)
    : AdminRow(parent), m_entry(std::move(entry)), m_shownName(adminShownName(m_entry))
{
    setObjectName(QStringLiteral("adminUserRow"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 40, 10);
    row->setSpacing(12);
    m_avatar = new Avatar(kRowAvatarDiameter, this);
    m_avatar->setObjectName(QStringLiteral("adminUserAvatar"));
    m_avatar->setLetter(adminAvatarLetter(m_entry));
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(6);
    m_name = new ElidedLabel(this);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setObjectName(QStringLiteral("adminUserName"));
    m_name->setFont(wbFont(14, QFont::DemiBold));
    m_name->setText(m_shownName);
    first->addWidget(m_name);
    if (m_entry.isAdmin) {
        m_adminBadge = new AdminBadge(QString(), this);
        m_adminBadge->setObjectName(QStringLiteral("adminUserAdminBadge"));
        first->addWidget(m_adminBadge, 0, Qt::AlignVCenter);
    }
    if (!m_entry.verified) {
        m_unverifiedBadge = new AdminBadge(QString(), this);
        m_unverifiedBadge->setObjectName(QStringLiteral("adminUserUnverifiedBadge"));
        first->addWidget(m_unverifiedBadge, 0, Qt::AlignVCenter);
    }
    first->addStretch(1);
    lines->addLayout(first);
    m_details = new ElidedLabel(this);
    m_details->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_details->setObjectName(QStringLiteral("adminUserDetails"));
    m_details->setFont(wbFont(12));
    lines->addWidget(m_details);
    row->addLayout(lines, 1);

    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
}

std::vector<QLabel*> AdminUserRow::badges() const
{
    std::vector<QLabel*> shown;
    for (QLabel* badge : {m_adminBadge, m_unverifiedBadge}) {
        if (badge)
            shown.push_back(badge);
    }
    return shown;
}

void AdminUserRow::retranslate()
{
    const WbColors& c = wb();
    if (m_adminBadge)
        m_adminBadge->setText(t(QStringLiteral("admin.badge")));
    if (m_unverifiedBadge)
        m_unverifiedBadge->setText(t(QStringLiteral("admin.unverified")));
    for (QLabel* badge : badges())
        badge->updateGeometry();
    m_details->setText(detailsOf(m_entry));
    QStringList spoken{m_shownName};
    for (QLabel* badge : badges())
        spoken << badge->text();
    spoken << m_details->text();
    spoken.removeAll(QString());
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    QPalette name = m_name->palette();
    name.setColor(QPalette::WindowText, c.text);
    m_name->setPalette(name);
    QPalette details = m_details->palette();
    details.setColor(QPalette::WindowText, c.textMuted);
    m_details->setPalette(details);
    update();
}

void AdminUserRow::paintEvent(QPaintEvent* event)
{
    AdminRow::paintEvent(event);
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The chevron at the right end says the row opens something.
    const QPointF centre(width() - 22, height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-3, -6));
    chevron.lineTo(centre + QPointF(3, 0));
    chevron.lineTo(centre + QPointF(-3, 6));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.textMuted, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
}

void AdminUserRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

// ----- UsersTab -----------------------------------------------------------------------------------------------

UsersTab::UsersTab(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("usersTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_list = new AdminList(QStringLiteral("adminUsersList"), this);
    outer->addWidget(m_list);
    QVBoxLayout* col = m_list->column();
    // A page shown in the column lays the column out at once, before the scroll area has made it taller; a column
    // that grows to the height its rows need first leaves every earlier page where it is, instead of squeezing
    // all of them into the old height and stretching them back when the scroll area catches up.
    col->setSizeConstraint(QLayout::SetMinimumSize);

    m_search = new QLineEdit(m_list->content());
    m_search->setObjectName(QStringLiteral("adminUsersSearch"));
    m_search->setClearButtonEnabled(false);
    col->addWidget(m_search);

    col->addSpacing(8);
    m_found = new QLabel(m_list->content());
    m_found->setObjectName(QStringLiteral("adminUsersFound"));
    m_found->setFont(wbFont(12));
    col->addWidget(m_found);

    m_errorLabel = new InlineMessage(QStringLiteral("adminUsersError"), InlineMessage::Tone::danger, m_list->content());
    m_errorLabel->setContentsMargins(0, 8, 0, 0);
    col->addWidget(m_errorLabel);

    col->addSpacing(8);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    col->addLayout(m_rows);

    m_more = new QPushButton(m_list->content());
    m_more->setObjectName(QStringLiteral("adminUsersMore"));
    m_more->setProperty("kind", QStringLiteral("text"));
    m_more->setAutoDefault(false);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->hide();
    col->addSpacing(4);
    col->addWidget(m_more, 0, Qt::AlignHCenter);

    m_spinner = new QProgressBar(m_list->content());
    m_spinner->setObjectName(QStringLiteral("adminUsersSpinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(160, 4);
    col->addSpacing(16);
    col->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_searchTimer = m_scope.timers().makeTimer();
    m_searchTimer->onTimeout = [this] { detach(load()); };
    connect(m_search, &QLineEdit::textChanged, this, [this] { onSearchChanged(); });
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            detach(load(true));
    });

    followThemeAndLanguage(this, [this] {
        retranslate();
        refresh();
    });
    retranslate();
    refresh();
    detach(load());
}

UsersTab::~UsersTab() = default;

std::vector<AdminUserRow*> UsersTab::rows() const
{
    std::vector<AdminUserRow*> found;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget* page = m_rows->itemAt(i)->widget();
        if (!page || !page->layout())
            continue;
        for (int j = 0; j < page->layout()->count(); ++j) {
            if (auto* row = qobject_cast<AdminUserRow*>(page->layout()->itemAt(j)->widget()))
                found.push_back(row);
        }
    }
    return found;
}

void UsersTab::onSearchChanged()
{
    // Each change starts the wait afresh, so typing sends one request after the last keystroke.
    m_searchTimer->stop();
    m_searchTimer->start(kSearchDelayMs, false);
}

void UsersTab::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

QCoro::Task<> UsersTab::load(bool more)
{
    WorkGuard guard;
    if (more) {
        guard = m_nextPage.begin();
    } else {
        m_nextPage.cancel();
        guard = m_firstPage.begin();
    }
    const unsigned ticket = ++m_busyTicket;
    const unsigned generation = m_listGeneration;
    const std::int64_t offset = more ? static_cast<std::int64_t>(m_users.size()) : 0;
    setBusy(true);

    auto pending = serverCall(m_scope.adminApi().adminUsers(offset, m_search->text()));
    CallResult<AdminUsersPage> answer = co_await std::move(pending);
    // A next page belongs to the list it continued; once the list was replaced it has nothing to add to.
    if (!guard || (more && generation != m_listGeneration))
        co_return;
    // An answer without its list or its count says nothing about the users: it is a failed load, not "0 users".
    const bool readable = answer && answer->readable();
    if (answer && !readable)
        answer.fail(std::make_exception_ptr(TypeError("admin users: the answer lacks its \"users\" or \"total\"")));
    if (readable) {
        m_total = *answer->total;
        m_error.reset();
        showUsers(std::move(answer->users), !more);
    } else {
        m_error = errorText(answer.failure());
    }
    // Only the newest request decides whether the tab is still busy.
    if (ticket == m_busyTicket)
        m_busy = false;
    refresh();
}

void UsersTab::showUsers(std::vector<AdminUser> added, bool replace)
{
    // A list replaced under the keys (a reload after a save in the user's dialog) hands them to the row that
    // stands where the focused one stood, not down the focus chain to the way back; the last "show more" hands
    // them, as it goes, to the first row it brought.
    const QWidget* focused = QApplication::focusWidget();
    const std::vector<AdminUserRow*> before = rows();
    int focusedRow = -1;
    if (replace) {
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (focused && (focused == before[i] || before[i]->isAncestorOf(focused)))
                focusedRow = static_cast<int>(i);
        }
    } else if (focused && (focused == m_more || focused == focusBodyOf(m_more)) &&
               static_cast<std::int64_t>(m_users.size() + added.size()) >= m_total) {
        focusedRow = static_cast<int>(before.size());
    }
    if (focusedRow >= 0)
        setFocus(Qt::OtherFocusReason);
    addRows(std::move(added), replace);
    if (focusedRow < 0 || !hasFocus())
        return;
    const std::vector<AdminUserRow*> now = rows();
    if (now.empty())
        m_search->setFocus(Qt::OtherFocusReason);
    else
        now[std::min(static_cast<std::size_t>(focusedRow), now.size() - 1)]->setFocus(Qt::OtherFocusReason);
}

void UsersTab::addRows(std::vector<AdminUser> added, bool replace)
{
    if (replace) {
        ++m_listGeneration;
        m_users.clear();
        while (QLayoutItem* item = m_rows->takeAt(0)) {
            if (QWidget* page = item->widget()) {
                page->hide();
                page->deleteLater();
            }
            delete item;
        }
    }
    // A page is added in one step, in a box of its own. Showing a row inside a visible list lays out the whole
    // list again, and a list of single rows is laid out row by row; so the rows are shown while their box is still
    // hidden, and the list, which holds one box per page, is laid out once when the box is shown. What was shown
    // before keeps its layout and is not marked for drawing again (turning the list's updates off and on would mark
    // every row of every page).
    if (added.empty())
        return;
    auto* page = new QWidget(m_list->content());
    page->setObjectName(QStringLiteral("adminUsersPage"));
    auto* pageRows = new QVBoxLayout(page);
    pageRows->setContentsMargins(0, 0, 0, 0);
    pageRows->setSpacing(m_rows->spacing());
    for (AdminUser& entry : added) {
        m_users.push_back(entry);
        auto* row = new AdminUserRow(std::move(entry), page);
        pageRows->addWidget(row);
        connect(row, &AdminUserRow::activated, this, [this, row] { detach(openUser(row->entry())); });
        loadPicture(row);
    }
    m_rows->addWidget(page);
    page->show();
}

void UsersTab::loadPicture(AdminUserRow* row)
{
    const QString& path = row->entry().avatarUrl;
    if (path.isEmpty())
        return;
    // A failed picture leaves the letter; a row replaced meanwhile takes nothing.
    Avatar* avatar = row->avatar();
    RemotePictures::instance().fetch(serverUrl(m_scope.api(), path), avatar,
                                     [avatar](const QPixmap& picture) { avatar->setPicture(picture); });
}

QCoro::Task<> UsersTab::openUser(AdminUser entry)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    const WorkGuard guard(this);
    auto shown = shell->showDialog(new UserDialog(m_scope, std::move(entry)));
    const QVariant answer = co_await std::move(shown);
    if (guard && answer.isValid() && answer.toBool())
        detach(load());
}

void UsersTab::refresh()
{
    const WbColors& c = wb();
    m_found->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_found->setText(t(QStringLiteral("admin.found"), {{QStringLiteral("count"), static_cast<qint64>(m_total)}}));
    m_errorLabel->setMessage(m_error);
    m_more->setVisible(static_cast<std::int64_t>(m_users.size()) < m_total);
    setControlEnabled(m_more, !m_busy);
    m_spinner->setVisible(m_busy && m_users.empty());
}

void UsersTab::retranslate()
{
    m_search->setPlaceholderText(t(QStringLiteral("admin.search")));
    // The field has no label but its hint; that is its name too.
    m_search->setAccessibleName(m_search->placeholderText());
    const QIcon icon = tintedIcon(u"search", wb().textMuted);
    const QList<QAction*> actions = m_search->actions();
    for (QAction* action : actions) {
        m_search->removeAction(action);
        delete action;
    }
    QAction* mark = m_search->addAction(icon, QLineEdit::LeadingPosition);
    mark->setObjectName(QStringLiteral("adminUsersSearchIcon"));
    // The magnifier is part of the field, and read with its name.
    mark->setText(m_search->placeholderText());
    m_more->setText(t(QStringLiteral("admin.more")));
}

} // namespace wb
