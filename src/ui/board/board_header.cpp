/*
 * The board's header row, rebuilt from scratch whenever the sign-in, the account, the theme or
 * language, the narrow mode or the running task changes. In narrow mode it holds the mark, the
 * running timer or a stretch, a round new-task button and a menu button whose menu carries the
 * routes and sign-out. In wide mode it holds the logo, the navigation links, the timer, the
 * new-task button, settings, the profile button and sign-out, and fitToWidth then hides the
 * wordmark and the new-task label when room runs short. Sign-out goes through the auth notifier,
 * whose signing-out state disables the button and, after a short quiet spell, shows a snack.
 */
#include "ui/board/board_header.h"

#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "data/api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/account_notifier.h"
#include "state/auth_notifier.h"
#include "ui/kit/server_url.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/shell.h"
#include "ui/board/header_timer.h"
#include "ui/controls/accessible_role.h"
#include "ui/controls/avatar.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/style/wb_paint.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace wb {

namespace {

// Pushes the route onto the current shell; with no shell, nothing happens.
void openRoute(const QString& route)
{
    if (Shell* shell = Shell::current())
        shell->pushNamed(route);
}

// A navigation link: the active one is filled and inert, the others light up under the pointer. A button, so
// the keyboard reaches it and a screen reader reads its label.
class NavLink : public QAbstractButton
{
public:
    // The active link keeps an arrow cursor and ignores clicks, so it reads as the current page
    // rather than as a way to it.
    NavLink(QString key, QString route, bool active, QWidget* parent)
        : QAbstractButton(parent), m_key(std::move(key)), m_route(std::move(route)), m_active(active),
          m_look(new ColorTransition(this, 120, 2))
    {
        setObjectName(QStringLiteral("nav:") + m_route);
        setText(t(m_key));
        setFocusPolicy(Qt::TabFocus);
        setCursor(active ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (!m_active)
                openRoute(m_route);
        });
        // A link is never cut: when the header is short of room, the running timer gives way instead.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        restyle(false);
    }
    // The width is the label's advance in the link's own font plus 28 px of padding: a label 60 px
    // wide gives an 88 × 36 link. The minimum hint equals it, so the layout never squeezes the
    // link.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font14());
        return {fm.horizontalAdvance(t(m_key)) + 28, 36};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isHovered() const { return m_hovered; }

protected:
    // The fill and ink come from the colour transition in the order restyle sets them: look[0] is
    // the fill and look[1] the text.
    void paintEvent(QPaintEvent*) override
    {
        const auto look = m_look->current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(look[0]);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        if (showsFocusRing(this)) {
            p.setPen(QPen(wb().accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        }
        p.setFont(font14());
        p.setPen(look[1]);
        p.drawText(rect(), Qt::AlignCenter, t(m_key));
    }
    // Hovering starts an animated change of fill and ink; leaving runs it back.
    void enterEvent(QEnterEvent* e) override
    {
        QAbstractButton::enterEvent(e);
        m_hovered = true;
        restyle(true);
    }
    void leaveEvent(QEvent* e) override
    {
        QAbstractButton::leaveEvent(e);
        m_hovered = false;
        restyle(true);
    }

private:
    // The same font serves sizeHint and paintEvent, so the measured width fits the drawn text.
    QFont font14() const { return wbFont(14, m_active ? QFont::Bold : QFont::Medium); }
    // At rest the fill is the hover colour at zero opacity, so hovering fades in that hue from
    // transparent. The active state wins over hover.
    void restyle(bool animate)
    {
        const WbColors& c = wb();
        QColor fill = withOpacity(c.hover, 0);
        QColor ink = c.textMuted;
        if (m_active) {
            fill = c.accentBg;
            ink = c.accentText;
        } else if (m_hovered) {
            fill = c.hover;
            ink = c.text;
        }
        m_look->setTarget({fill, ink}, animate);
    }

    QString m_key;
    QString m_route;
    bool m_active;
    bool m_hovered = false;
    ColorTransition* m_look;
};

// The profile button: a person outline on the accent background, or the user's picture over it. The keyboard
// reaches it and presses it as a button; a screen reader reads it as the profile button.
class ProfileButton : public Avatar
{
public:
    // An avatar 34 px across, with its 18 px icon placed at 8 px, which centres it (8 + 18 + 8 =
    // 34).
    ProfileButton(QString imageUrl, QWidget* parent) : Avatar(34, parent), m_url(std::move(imageUrl))
    {
        setObjectName(QStringLiteral("avatar"));
        setAccessibleRole(this, QAccessible::Button);
        setIcon(wbIcon(u"person"), QRectF(8, 8, 18, 18));
        setMarkUnderPicture(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(t(QStringLiteral("nav.profile")));
        setAccessibleName(toolTip());
        // The header is rebuilt often (language, theme, another running task): the picture is fetched once for
        // all of them, and again only when a new one was uploaded under the same address.
        connect(&RemotePictures::instance(), &RemotePictures::stale, this, [this](const QString& url) {
            // Only a stale notice for this button's own address fetches the picture again.
            if (url == m_url)
                load();
        });
        load();
    }
    const QString& address() const { return m_url; }

protected:
    // A press released outside the button, after the pointer slid off, does not open the profile.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            openRoute(QStringLiteral("/profile"));
    }
    // Enter, Return and Space, as on the buttons beside it.
    void keyPressEvent(QKeyEvent* e) override
    {
        // An auto-repeated key is skipped, so a held key opens the profile once. Only the keypad
        // modifier is allowed; other keys and chords go to the avatar.
        const int key = e->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !e->isAutoRepeat() &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            openRoute(QStringLiteral("/profile"));
            return;
        }
        Avatar::keyPressEvent(e);
    }
    // The ring is drawn over the avatar only while the focus ring should show.
    void paintEvent(QPaintEvent* e) override
    {
        Avatar::paintEvent(e);
        if (!showsFocusRing(this))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(wb().accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // Repaints so the ring appears on focus; focusOutEvent does the same so it goes away.
    void focusInEvent(QFocusEvent* e) override
    {
        Avatar::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        Avatar::focusOutEvent(e);
        update();
    }

private:
    // An empty address fetches nothing, and the person icon stays alone. The callback is tied to
    // this button as its context object.
    void load()
    {
        if (m_url.isEmpty())
            return;
        RemotePictures::instance().fetch(m_url, this, [this](const QPixmap& picture) { setPicture(picture); });
    }

    QString m_url;
};

// The icon is looked up by its Latin-1 name and drawn at 17 px.
WbIconButton* iconButton(const char* icon, WbText tip, QWidget* parent)
{
    auto* b = new WbIconButton(wbIcon(QString::fromLatin1(icon)), std::move(tip), parent);
    b->setIconPixelSize(17);
    return b;
}

} // namespace

// Every change that alters what the header shows leads to a full rebuild; only the signing-out
// state is handled in place, by showSigningOut.
BoardHeader::BoardHeader(AppScope& scope, std::function<void()> onNewTask, std::function<void(const Task&)> onStop,
                         QWidget* parent)
    : QWidget(parent), m_scope(scope), m_onNewTask(std::move(onNewTask)), m_onStop(std::move(onStop)),
      m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("boardHeader"));
    connect(&scope.auth(), &AuthNotifier::changed, this, [this] { rebuild(); });
    connect(&scope.auth(), &AuthNotifier::signingOutChanged, this, [this](bool on) { showSigningOut(on); });
    connect(&scope.account(), &AccountNotifier::changed, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { rebuild(); });
    rebuild();
}

// The task counts as the same when both are absent or both share a uuid. If it is the same and a
// timer exists, the timer takes the new version in place and keeps its widget. If both are absent
// there is nothing to do. A task that starts, stops or is replaced needs a rebuild.
void BoardHeader::setRunning(std::optional<Task> task)
{
    const bool same = task.has_value() == m_running.has_value() && (!task || task->uuid == m_running->uuid);
    m_running = std::move(task);
    if (same && m_timer && m_running) {
        m_timer->setTask(*m_running);
        return;
    }
    if (same && !m_running)
        return;
    rebuild();
}

// Rebuilds only when the mode really changes.
void BoardHeader::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    rebuild();
}

// With a non-empty username the label names the user; otherwise it is the plain sign-out text.
QString BoardHeader::signOutLabel() const
{
    const auto& name = m_scope.auth().value().username;
    if (name && !name->isEmpty())
        return L10nContext::instance().t(QStringLiteral("nav.logout"), {{QStringLiteral("user"), *name}});
    return L10nContext::instance().t(QStringLiteral("public.logout"));
}

bool BoardHeader::showsAdmin() const
{
    return isAdmin(m_scope.account().value().data);
}

// Found by its object name. Returns an empty image when there is no profile button, as in narrow
// mode, or when it is hidden.
QImage BoardHeader::avatarPicture() const
{
    const auto* avatar = findChild<const ProfileButton*>(QStringLiteral("avatar"));
    return avatar && avatar->isVisible() ? avatar->picture().toImage() : QImage();
}

// Empty in narrow mode, where m_avatar stays null.
QString BoardHeader::avatarAddress() const
{
    return m_avatar ? static_cast<const ProfileButton*>(m_avatar)->address() : QString();
}

// Links carry the object name "nav:" plus their route; narrow mode has none, so this returns null
// there.
QWidget* BoardHeader::navLink(const QString& route) const
{
    return findChild<QWidget*>(QStringLiteral("nav:") + route);
}

// The coroutine captures nothing and gets the notifier as its argument, so while it waits it does
// not reach into the header, which may be rebuilt or gone by then.
void BoardHeader::logout()
{
    // A user who chose to keep unsent changes simply stays here, signed in.
    detach([](AuthNotifier& auth) -> QCoro::Task<> {
        auto leaving = auth.logout();
        co_await std::move(leaving);
    }(m_scope.auth()));
}

// Only the wide row has a sign-out button to disable; the narrow menu reads the signing-out state
// each time it is built.
void BoardHeader::showSigningOut(bool on)
{
    if (auto* out = findChild<QWidget*>(QStringLiteral("signOutButton")))
        out->setEnabled(!on);
    if (!on) {
        m_signOutSign.reset();
        return;
    }
    // A quick sign-out shows the login screen before anything needs saying.
    constexpr int kQuietMs = 400;
    // Assigning a new timer drops the one before it, so repeated starts leave a single pending
    // snack. The check at timeout skips the snack if signing out has already ended.
    m_signOutSign = m_scope.timers().makeTimer();
    m_signOutSign->onTimeout = [this] {
        if (m_scope.auth().signingOut())
            showSnack(t(QStringLiteral("auth.signingOut")));
    };
    m_signOutSign->start(kQuietMs, false);
}

// The menu deletes itself on close, so each press builds a fresh one with the current admin rights
// and signing-out state.
QMenu* BoardHeader::buildMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("boardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto route = [menu](const QString& label, const QString& path) {
        menu->addAction(label, menu, [path] { openRoute(path); });
    };
    route(t(QStringLiteral("nav.reports")), QStringLiteral("/reports"));
    route(t(QStringLiteral("nav.archive")), QStringLiteral("/archive"));
    route(t(QStringLiteral("nav.settings")), QStringLiteral("/settings"));
    route(t(QStringLiteral("nav.profile")), QStringLiteral("/profile"));
    if (showsAdmin())
        route(t(QStringLiteral("nav.admin")), QStringLiteral("/admin"));
    menu->addAction(signOutLabel(), this, [this] { logout(); })->setEnabled(!m_scope.auth().signingOut());
    return menu;
}

// Widgets are hidden at once but deleted later, so a widget whose own signal led to this rebuild
// is not destroyed under it. The pointers are cleared so fitToWidth and the accessors never reach
// widgets that are on their way out.
void BoardHeader::rebuild()
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_timer = nullptr;
    m_newTask = nullptr;
    m_logo = nullptr;
    m_avatar = nullptr;

    // Dereferences m_running, so it is only called where a running task was checked first.
    const auto makeTimer = [this] {
        m_timer = new HeaderTimer(*m_running, m_scope.timers(), m_onStop, this);
        return m_timer;
    };

    if (m_narrow) {
        m_row->setContentsMargins(14, 10, 14, 10);
        m_row->setSpacing(8);
        m_row->addWidget(new BrandMark(30, this));
        if (m_running)
            m_row->addWidget(makeTimer(), 1);
        else
            m_row->addStretch(1);
        auto* plus = iconButton("plus", translated("nav.newTask"), this);
        plus->setObjectName(QStringLiteral("roundNewTask"));
        plus->setPrimary(true);
        connect(plus, &QAbstractButton::clicked, this, [this] {
            if (m_onNewTask)
                m_onNewTask();
        });
        m_row->addWidget(plus);
        auto* more = iconButton("menu", translated("nav.menu"), this);
        more->setObjectName(QStringLiteral("boardMenuButton"));
        // The click reads the button through a guarded pointer, which becomes null if the button
        // is gone.
        QPointer<WbIconButton> anchor = more;
        connect(more, &QAbstractButton::clicked, this, [this, anchor] {
            QMenu* menu = buildMenu();
            // The menu opens at the button's bottom-left corner, just below it.
            if (anchor)
                menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
        });
        m_row->addWidget(more);
        // Narrow mode ends here, so m_logo and m_newTask stay null and fitToWidth does nothing.
        return;
    }

    m_row->setContentsMargins(28, 14, 28, 14);
    m_row->setSpacing(0);
    m_logo = new BrandLogo(34, 24, this);
    m_row->addWidget(m_logo);
    m_row->addSpacing(28);
    m_row->addWidget(new NavLink(QStringLiteral("nav.board"), QStringLiteral("/"), true, this));
    m_row->addSpacing(4);
    m_row->addWidget(new NavLink(QStringLiteral("nav.reports"), QStringLiteral("/reports"), false, this));
    m_row->addSpacing(4);
    m_row->addWidget(new NavLink(QStringLiteral("nav.archive"), QStringLiteral("/archive"), false, this));
    if (showsAdmin()) {
        m_row->addSpacing(4);
        m_row->addWidget(new NavLink(QStringLiteral("nav.admin"), QStringLiteral("/admin"), false, this));
    }
    m_row->addStretch(1);
    if (m_running) {
        m_row->addWidget(makeTimer());
        m_row->addSpacing(16);
    }
    m_newTask = new QPushButton(wbIcon(u"plus"), t(QStringLiteral("nav.newTask")), this);
    m_newTask->setObjectName(QStringLiteral("newTask"));
    // The label may give way to the plus alone when the row is short of room; the name stays for screen readers.
    m_newTask->setAccessibleName(t(QStringLiteral("nav.newTask")));
    m_newTask->setProperty("kind", QStringLiteral("filled"));
    m_newTask->setCursor(Qt::PointingHandCursor);
    m_newTask->setToolTip(t(QStringLiteral("taskModal.new")) + QStringLiteral(" (C)"));
    {
        // The plus in the label's white, whatever colour its source has.
        QPixmap pm(QSize(16, 16) * devicePixelRatioF());
        pm.setDevicePixelRatio(devicePixelRatioF());
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintIcon(p, wbIcon(u"plus"), QRectF(0, 0, 16, 16), wb().white);
        p.end();
        m_newTask->setIcon(QIcon(pm));
        m_newTask->setIconSize(QSize(16, 16));
    }
    connect(m_newTask, &QPushButton::clicked, this, [this] {
        if (m_onNewTask)
            m_onNewTask();
    });
    m_row->addWidget(m_newTask);
    m_row->addSpacing(8);
    auto* settings = iconButton("sliders", translated("nav.settings"), this);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, [] { openRoute(QStringLiteral("/settings")); });
    m_row->addWidget(settings);
    m_row->addSpacing(8);
    QString avatarUrl;
    // With no account data or no picture address, the address stays empty and the button shows
    // only the icon.
    if (const auto& doc = m_scope.account().value().data; doc && !doc->avatarUrl.isEmpty())
        avatarUrl = serverUrl(m_scope.api(), doc->avatarUrl);
    m_avatar = new ProfileButton(avatarUrl, this);
    m_row->addWidget(m_avatar);
    m_row->addSpacing(8);
    auto* out = iconButton("log-out", WbText(signOutLabel()), this);
    out->setObjectName(QStringLiteral("signOutButton"));
    // A rebuild while signing out still shows the button disabled.
    out->setEnabled(!m_scope.auth().signingOut());
    connect(out, &QAbstractButton::clicked, this, [this] { logout(); });
    m_row->addWidget(out);
    fitToWidth();
    // Once the new parts are shown and styled, their sizes are final; measure again then.
    QTimer::singleShot(0, this, [this] { fitToWidth(); });
}

void BoardHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

void BoardHeader::fitToWidth()
{
    // Runs only in wide mode, once the logo and the new-task button exist.
    if (m_narrow || !m_logo || !m_newTask)
        return;
    // The links, the time and the buttons are never cut. When the row is short of room, first the running
    // task's title gives way (inside the timer), then the wordmark (the mark stays), then the new-task
    // button's label (its plus and tooltip stay). Each step is taken only while the row still does not fit.
    // The widths are added up here rather than asked of the layout, which learns of a hidden part only later.
    const QMargins margins = m_row->contentsMargins();
    int others = margins.left() + margins.right();
    // Sums every part other than the logo and the new-task button; spacings and the stretch count
    // by their minimum width, so the stretch adds nothing.
    for (int i = 0; i < m_row->count(); ++i) {
        QLayoutItem* item = m_row->itemAt(i);
        QWidget* w = item->widget();
        // A part made just now has not met the style sheet yet, which changes its size.
        if (w)
            w->ensurePolished();
        if (!w)
            others += item->minimumSize().width();
        else if (w != m_logo && w != m_newTask)
            others += std::max(w->minimumSizeHint().width(), w->minimumWidth());
    }
    m_logo->wordmark()->ensurePolished();
    const int mark = m_logo->mark()->sizeHint().width();
    const int word = m_logo->layout()->spacing() + m_logo->wordmark()->sizeHint().width();
    const QString label = t(QStringLiteral("nav.newTask"));
    // The label is restored before measuring, so the width is that of the labelled button even if
    // an earlier pass blanked it.
    m_newTask->setText(label);
    const int labelled = m_newTask->sizeHint().width();
    // With a width of 900, others 700, mark 34, wordmark 120 and labelled button 140: 994 > 900
    // hides the wordmark, and 700 + 34 + 140 = 874 ≤ 900 keeps the label. At 850, both give way.
    const bool wordmark = others + mark + word + labelled <= width();
    const bool labelShown = others + mark + (wordmark ? word : 0) + labelled <= width();
    m_logo->wordmark()->setVisible(wordmark);
    if (!labelShown)
        m_newTask->setText(QString());
}

// Asked relative to the logo, so it reports the fit's choice even while the header itself is
// hidden.
bool BoardHeader::showsWordmark() const
{
    return m_logo && m_logo->wordmark()->isVisibleTo(m_logo);
}

} // namespace wb
