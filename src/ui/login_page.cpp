/*
 * Builds the sign-in screens: a card page (AuthCard) with a shadowed frame, an inline error box
 * and muted text, the login form placed on that card, and AuthGate, which swaps between a splash,
 * the guarded screen and a fresh login page whenever the AuthNotifier's state changes. Each widget
 * restyles on ThemeNotifier::changed and retranslates on L10nContext::languageChanged, so texts
 * are kept as keys or WbText and resolved again each time. The login form runs its sign-in as a
 * coroutine, and the gate may delete the page while that coroutine is still waiting.
 */
#include "ui/login_page.h"

#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "platform/async.h"
#include "ui/shell.h"
#include "ui/widgets/prefs_controls.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wb {

namespace {

QString t(const QString& key)
{
    return L10nContext::instance().t(key);
}

QString cssColor(const QColor& c)
{
    // HexArgb keeps the alpha channel, so translucent theme colours reach the style sheets as
    // #AARRGGBB instead of turning opaque.
    return c.name(QColor::HexArgb);
}

// The card of the sign-in screens: surface, outline, rounded 20, soft shadow.
class CardFrame : public QWidget
{
public:
    explicit CardFrame(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("authCard"));
        // The card owns the effect, and restyle casts graphicsEffect() back to this type, so no
        // other effect may replace it.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 12);
        shadow->setBlurRadius(40);
        setGraphicsEffect(shadow);
        restyle();
        connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the 1-pixel outline lands on whole pixels and is not clipped at
        // the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
        p.fillPath(path, wb().surface);
        p.setPen(QPen(wb().border, 1));
        p.drawPath(path);
    }

private:
    void restyle()
    {
        // The shadow is the theme's ink at 7% opacity, recomputed on every theme change so it
        // follows light and dark.
        QColor ink = wb().ink;
        ink.setAlphaF(0.07);
        static_cast<QGraphicsDropShadowEffect*>(graphicsEffect())->setColor(ink);
        update();
    }
};

// The label re-reads `text` on each language change; it is the connection's context, so the
// connection ends when the label is deleted. With the buddy set, the label's mnemonic moves focus
// to the field.
QLabel* fieldLabel(std::function<QString()> text, QWidget* buddy)
{
    auto* label = new QLabel(text());
    label->setBuddy(buddy);
    QObject::connect(&L10nContext::instance(), &L10nContext::languageChanged, label,
                     [label, text] { label->setText(text()); });
    return label;
}

} // namespace

// ----- AuthError --------------------------------------------------------------------------------------------

AuthError::AuthError(WbText text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    // m_text keeps the source and is resolved here and again on each language change.
    m_label = new QLabel(m_text.resolve());
    m_label->setObjectName(QStringLiteral("authErrorText"));
    m_label->setWordWrap(true);
    outer->addWidget(m_label);
    restyle();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this,
            [this] { m_label->setText(m_text.resolve()); });
}

void AuthError::setText(WbText text)
{
    m_text = std::move(text);
    m_label->setText(m_text.resolve());
}

QString AuthError::text() const
{
    // The label's current text, that is the last resolution, not a fresh one.
    return m_label->text();
}

void AuthError::restyle()
{
    // Set on the label itself and rebuilt on each theme change, so the danger colours follow the
    // theme.
    m_label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; border-radius: 10px; "
                                          "padding: 10px 12px; font-size: 13px; }")
                               .arg(cssColor(wb().danger), cssColor(wb().dangerBg)));
}

// ----- AuthText ---------------------------------------------------------------------------------------------

AuthText::AuthText(WbText text, QWidget* parent) : QLabel(parent), m_text(std::move(text))
{
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 6, 0, 6);
    setText(m_text.resolve());
    restyle();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { setText(m_text.resolve()); });
}

void AuthText::restyle()
{
    setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(cssColor(wb().textMuted)));
}

// ----- AuthCard ---------------------------------------------------------------------------------------------

AuthCard::AuthCard(PrefsNotifier& prefs, std::optional<WbText> title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), m_titleText(std::move(title))
{
    // Placed by hand in resizeEvent instead of by a layout, so the PrefsControls can float above
    // it.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Transparent, like the viewport, so the page's own background shows around the card.
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    m_scroll->setWidget(area);

    // Room at the top for the switcher, so a low window never puts the card under it.
    auto* rows = new QVBoxLayout(area);
    rows->setContentsMargins(16, 64, 16, 32);
    rows->addStretch(1);
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    m_card = new CardFrame;
    m_card->setMaximumWidth(kMaxWidth);
    m_card->setMinimumWidth(280);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card's stretch of 100 against the two outer stretches of 1 gives it nearly all the width
    // up to kMaxWidth (420); past that the outer stretches split the rest and centre it. Below 280
    // the scroll area scrolls instead.
    line->addWidget(m_card, 100);
    line->addStretch(1);
    rows->addLayout(line);
    rows->addStretch(1);

    m_content = new QVBoxLayout(m_card);
    m_content->setContentsMargins(28, 28, 28, 28);
    m_content->setSpacing(12);
    m_content->addWidget(new BrandMark(56), 0, Qt::AlignHCenter);
    m_content->addWidget(new BrandWordmark(30), 0, Qt::AlignHCenter);
    // Without a title m_title stays null, which retranslate and titleLabel() rely on.
    if (m_titleText) {
        m_title = new QLabel;
        m_title->setObjectName(QStringLiteral("authTitle"));
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setWordWrap(true);
        QFont f = m_title->font();
        f.setPixelSize(18);
        f.setBold(true);
        m_title->setFont(f);
        m_content->addWidget(m_title);
    }
    // Added in the given order below the title; addChild skips null entries.
    for (QWidget* child : children)
        addChild(child);

    // A direct child of the card page rather than of the scroll area, so it stays outside the
    // layout; raise keeps it above the scroll area, which was created first.
    m_prefs = new PrefsControls(prefs, true, this);
    m_prefs->setObjectName(QStringLiteral("prefsControls"));
    m_prefs->raise();

    // The title gets its text only through retranslate, on the first showing and on every language
    // change alike.
    retranslate();
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AuthCard::addChild(QWidget* child)
{
    if (child)
        m_content->addWidget(child);
}

void AuthCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    const QSize hint = m_prefs->sizeHint();
    // Pinned 16 from the top and right edges at its size hint: at width 800 with a hint of 120×32
    // it sits at x 664, y 16. Raised again after every resize.
    m_prefs->setGeometry(width() - 16 - hint.width(), 16, hint.width(), hint.height());
    m_prefs->raise();
}

void AuthCard::retranslate()
{
    if (m_title && m_titleText)
        m_title->setText(m_titleText->resolve());
}

// ----- LoginPage --------------------------------------------------------------------------------------------

LoginPage::LoginPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("loginPage"));

    // The tagline is a fixed string and is not retranslated.
    auto* tagline = new QLabel(kTagline);
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setAlignment(Qt::AlignCenter);

    m_username = new QLineEdit;
    m_username->setObjectName(QStringLiteral("username"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);

    // Starts empty and hidden; refresh fills and shows it from m_errorKey.
    m_error = new AuthError(QString());
    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->hide();

    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setProperty("kind", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);

    auto* links = new QWidget;
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    auto* forgot = new QPushButton;
    forgot->setObjectName(QStringLiteral("forgot"));
    forgot->setProperty("kind", QStringLiteral("text"));
    auto* create = new QPushButton;
    create->setObjectName(QStringLiteral("createAccount"));
    create->setProperty("kind", QStringLiteral("text"));
    linkRow->addWidget(forgot);
    linkRow->addStretch(1);
    linkRow->addWidget(create);

    auto* userBlock = new QWidget;
    auto* userColumn = new QVBoxLayout(userBlock);
    userColumn->setContentsMargins(0, 8, 0, 0);
    userColumn->setSpacing(6);
    userColumn->addWidget(fieldLabel([] { return t(QStringLiteral("login.username")); }, m_username));
    userColumn->addWidget(m_username);
    auto* passwordBlock = new QWidget;
    auto* passwordColumn = new QVBoxLayout(passwordBlock);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(6);
    passwordColumn->addWidget(fieldLabel([] { return t(QStringLiteral("login.password")); }, m_password));
    passwordColumn->addWidget(m_password);

    // The list order is the top-to-bottom order on the card, below the brand mark and wordmark.
    m_frame =
        new AuthCard(scope.prefs(), std::nullopt, {tagline, userBlock, passwordBlock, m_error, m_submit, links}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_frame);

    // The tagline is the connection's context, so the restyling stops when the tagline is deleted.
    auto styleTagline = [tagline] {
        tagline->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(cssColor(wb().textMuted)));
    };
    styleTagline();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, tagline, styleTagline);

    auto retranslateLinks = [forgot, create] {
        forgot->setText(t(QStringLiteral("auth.forgot")));
        create->setText(t(QStringLiteral("auth.createAccount")));
    };
    retranslateLinks();
    // refresh re-resolves the submit button's text and rebuilds the error text for the new
    // language.
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this, retranslateLinks] {
        retranslateLinks();
        refresh();
    });

    // A disabled button sends no clicked, and refresh disables it while busy; Enter in the
    // password field has no such guard, so it checks m_busy itself.
    connect(m_submit, &QPushButton::clicked, this, [this] { detach(_submit()); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            detach(_submit());
    });
    connect(forgot, &QPushButton::clicked, this, [] {
        // With no current shell the link does nothing.
        if (Shell* shell = Shell::current())
            shell->pushNamed(QStringLiteral("/forgot-password"));
    });
    connect(create, &QPushButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pushNamed(QStringLiteral("/register"));
    });

    refresh();
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus moves only on the first show, so showing the page again does not pull focus away from
    // the field the user was in.
    if (!m_focused) {
        m_focused = true;
        m_username->setFocus(Qt::OtherFocusReason);
    }
}

void LoginPage::refresh()
{
    m_submit->setText(m_busy ? t(QStringLiteral("login.busy")) : t(QStringLiteral("login.submit")));
    m_submit->setEnabled(!m_busy);
    if (m_errorKey) {
        const QString key = *m_errorKey;
        // The WbText looks the key up each time it is resolved, so AuthError's own language
        // connection keeps the message current.
        m_error->setText(WbText([key] { return L10nContext::instance().t(key); }));
        m_error->show();
    } else {
        m_error->hide();
    }
}

QCoro::Task<> LoginPage::_submit()
{
    // Busy state and a cleared error are shown before the first wait, so the button is disabled
    // and the old message gone while the request runs.
    m_busy = true;
    m_errorKey.reset();
    refresh();

    // The page may be deleted during the wait (the gate replaces it after a sign-in), and this
    // pointer then turns null.
    QPointer<LoginPage> self(this);
    // The user name is trimmed; the password is taken exactly as typed.
    const QString username = m_username->text().trimmed();
    const QString password = m_password->text();
    // An empty result leaves the error box hidden; a key is shown through refresh.
    std::optional<QString> result;
    try {
        auto signingIn = m_scope.auth().login(username, password);
        result = co_await std::move(signingIn);
    } catch (...) {
        // Not a server answer (an answer of the wrong shape, a local failure): the generic message, and the
        // form is usable again.
        result = QStringLiteral("login.error");
    }
    // Once the page is gone nothing of it may be touched, not even m_busy.
    if (!self)
        co_return;
    m_busy = false;
    m_errorKey = result;
    refresh();
}

// ----- AuthGate ---------------------------------------------------------------------------------------------

QWidget* makeAuthSplash(QWidget* parent)
{
    auto* splash = new QWidget(parent);
    splash->setObjectName(QStringLiteral("authSplash"));
    auto* grid = new QVBoxLayout(splash);
    grid->addStretch(1);
    grid->addWidget(new BrandMark(56), 0, Qt::AlignCenter);
    grid->addStretch(1);
    return splash;
}

AuthGate::AuthGate(AppScope& scope, ChildFactory child, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_factory(std::move(child))
{
    setObjectName(QStringLiteral("authGate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    AuthNotifier& auth = scope.auth();
    connect(&auth, &AuthNotifier::changed, this, [this](const AuthState&, const AuthState& now) { decide(now); });
    decide(auth.value());
}

void AuthGate::decide(const AuthState& state)
{
    // Splash until the state is ready, then the screen or the login page by loggedIn: ready true
    // and loggedIn false gives login.
    const Showing next = !state.ready ? Showing::splash : state.loggedIn ? Showing::child : Showing::login;
    // m_decided forces the first call to build even though m_showing starts as splash; later, an
    // unchanged Showing keeps the current widget instead of rebuilding it.
    if (m_decided && next == m_showing)
        return;
    m_decided = true;
    m_showing = next;
    if (m_current) {
        // Removed and hidden at once so that only the new widget takes the layout's space.
        m_layout->removeWidget(m_current);
        m_current->hide();
        // Its own slots may be running (the login page's submission ends with the sign-in that gets here).
        m_current->deleteLater();
    }
    QWidget* shown = nullptr;
    switch (next) {
    case Showing::splash:
        shown = makeAuthSplash();
        break;
    case Showing::child:
        // An empty factory, or one that answers null, gives a blank widget, so m_current is never
        // null after a decision.
        shown = m_factory ? m_factory() : nullptr;
        if (!shown)
            shown = new QWidget;
        break;
    case Showing::login:
        // A new page on each switch, so its fields and error start empty.
        shown = new LoginPage(m_scope);
        break;
    }
    // m_current is a QPointer: it reads null if the widget is deleted elsewhere.
    m_current = shown;
    m_layout->addWidget(shown);
    shown->show();
}

} // namespace wb
