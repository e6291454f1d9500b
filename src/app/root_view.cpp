#include "app/root_view.h"

#include "app/dialog_stack.h"
#include "app/routes.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "l10n/toolkit_translations.h"
#include "platform/async.h"
#include "platform/host_calls.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/idle_detector.h"
#include "state/prefs.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/focus_body.h"
#include "ui/controls/accessible_role.h"
#include "ui/controls/button_keys.h"
#include "app/idle_warning_host.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace wb {

namespace {

Brightness brightnessFor(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return system;
}

QCoro::Task<bool> askAboutUnsent(int count, AuthNotifier::UnsentCase why)
{
    const L10n& l10n = L10nContext::instance().l10n();
    const L10nParams params{{QStringLiteral("count"), count}};
    if (why == AuthNotifier::UnsentCase::signOut)
        return ConfirmDialog::ask(l10n.t(QStringLiteral("sync.unsentSignOut"), params),
                                  l10n.t(QStringLiteral("public.logout")), ConfirmDialog::YesKind::danger);
    return ConfirmDialog::ask(l10n.t(QStringLiteral("sync.unsentOtherAccount"), params),
                              l10n.t(QStringLiteral("sync.discardAndSignIn")), ConfirmDialog::YesKind::danger);
}

} // namespace

RootView::RootView(AppScope& scope, AppOptions options, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_options(std::move(options))
{
    static const bool pagesRegistered = [] {
        registerBuiltInPages();
        return true;
    }();
    (void)pagesRegistered;
    // The keyboard and screen-reader conventions every control of the window follows.
    if (QCoreApplication* app = QCoreApplication::instance())
        installButtonKeys(*app);
    installAccessibleReadings();

    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QStringLiteral("Workbloom"));

    m_rootLayout = new QVBoxLayout(this);
    m_rootLayout->setContentsMargins(0, 0, 0, 0);
    m_rootLayout->setSpacing(0);

    m_layers = new QWidget;
    m_layers->setObjectName(QStringLiteral("shellLayers"));
    m_layers->installEventFilter(this);
    m_routes = new QStackedWidget(m_layers);
    m_routes->setObjectName(QStringLiteral("routeStack"));
    m_messageBar = new MessageBar(m_scope.timers(), m_layers);
    m_dialogs = std::make_unique<DialogStack>(m_layers, m_messageBar);
    m_dialogs->onChanged = [this] { updateBackKeys(); };
    m_dialogs->fallbackFocus = [this] { return topPage(); };
    m_rootLayout->addWidget(m_layers);

    Shell::setCurrent(this);

    // Qt's own dialogs and buttons speak the interface language too, and switch with it.
    new ToolkitTranslations(L10nContext::instance(), this);

    PrefsNotifier& prefs = m_scope.prefs();
    onPrefsChanged(prefs.value());
    connect(&prefs, &PrefsNotifier::changed, this, [this](const Prefs&, const Prefs& now) { onPrefsChanged(now); });

    AuthNotifier& auth = m_scope.auth();
    connect(&auth, &AuthNotifier::changed, this,
            [this](const AuthState& old, const AuthState& now) { onAuthChanged(old, now); });
    // Unsent changes are never left behind without the user hearing of it in this window.
    auth.setUnsentQuestion(askAboutUnsent);

    m_tasks = m_scope.tasks();
    connect(m_tasks, &LiveQueryBase::updated, this, [this] { onTasksUpdated(); });

    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Left))}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { goBack(); });
        m_backKeys.append(shortcut);
    }

    for (QWidget* page : onGenerateInitialRoutes(m_scope, m_options.initialRoute))
        pushPage(page);

    // A session that was already in place when the view came up counts as a sign-in now.
    if (auth.value().loggedIn)
        onAuthChanged(AuthState::initial(), auth.value());
    checkLocale();
}

RootView::~RootView()
{
    m_scope.auth().setUnsentQuestion(nullptr);
    if (Shell::current() == this)
        Shell::setCurrent(nullptr);
    // Whoever still awaits a dialog hears "nothing", once this view and its screens are fully gone, so their
    // guards see them gone.
    m_dialogs.reset();
}

// ----- preferences and sign-in ------------------------------------------------------------------------------

void RootView::onPrefsChanged(const Prefs& prefs)
{
    const Brightness brightness = brightnessFor(prefs.themeMode, m_options.systemBrightness);
    // The first time always: until a theme is applied the stock widgets have none, whatever brightness the
    // palette reports.
    if (!m_themeApplied || brightness != currentBrightness()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            applyTheme(*app, brightness);
            m_themeApplied = true;
        }
    }
    if (L10nContext::instance().language() != prefs.language)
        L10nContext::instance().setLanguage(prefs.language);
    m_messageBar->restyle();
    checkLocale();
}

void RootView::checkLocale()
{
    if (m_localeCheckQueued)
        return;
    m_localeCheckQueued = true;
    // Right after the change that asked for it, as a step of its own.
    QTimer::singleShot(0, this, [this] {
        m_localeCheckQueued = false;
        const AuthState& state = m_scope.auth().value();
        const QString language = m_scope.prefs().value().language;
        if (!state.loggedIn || state.locale == language || m_localeUploading)
            return;
        detach(uploadLocale(language));
    });
}

QCoro::Task<> RootView::uploadLocale(QString language)
{
    QPointer<RootView> self(this);
    m_localeUploading = true;
    AuthNotifier& auth = m_scope.auth();
    try {
        auto storing = auth.syncLocale(language);
        co_await std::move(storing);
    } catch (...) {
        if (self)
            m_localeUploading = false;
        throw;
    }
    if (self)
        m_localeUploading = false;
}

void RootView::onAuthChanged(const AuthState& old, const AuthState& now)
{
    checkLocale();
    if (now.loggedIn && !old.loggedIn) {
        detach(m_scope.syncEngine().start());
        ensureIdleDetector();
        // Otherwise the next start would ask to sign in again without a word why.
        if (m_scope.auth().sessionKeptInMemoryOnly())
            m_messageBar->showMessage(L10nContext::instance().t(QStringLiteral("auth.sessionForThisRun")));
    } else if (!now.loggedIn && old.loggedIn) {
        if (m_detector) {
            m_detector->disposeDetector();
            unwrapIdleHost();
            // Stays (as a child of this view) until the view goes: a poll under way may still return to it.
            m_detector = nullptr;
        }
        m_scope.syncEngine().dispose();
    }
}

void RootView::ensureIdleDetector()
{
    if (m_detector)
        return;
    HostCallRegistry& registry = m_options.channels ? *m_options.channels : HostCallRegistry::instance();
    SyncEngine* engine = &m_scope.syncEngine();
    m_detector = new IdleDetector(
        m_scope.store(), [engine] { return engine->push(); }, HostCalls(kIdleChannelName, registry), m_options.window,
        &m_scope.timers(), this);
    m_detector->start();
    wrapInIdleHost();
}

void RootView::onTasksUpdated()
{
    if (!m_tasks || m_tasks->hasError() || !m_tasks->hasValue() || !m_detector)
        return;
    std::optional<Task> running;
    for (const Task& task : *m_tasks->rows()) {
        if (task.status == TaskStatus::inProgress) {
            running = task;
            break;
        }
    }
    m_detector->setActiveTask(std::move(running));
}

void RootView::wrapInIdleHost()
{
    if (m_idleHost)
        return;
    m_rootLayout->removeWidget(m_layers);
    m_idleHost = new IdleWarningHost(m_detector, m_layers, this);
    m_idleHost->setObjectName(QStringLiteral("idleHost"));
    m_rootLayout->addWidget(m_idleHost);
    m_layers->show();
    m_idleHost->show();
}

void RootView::unwrapIdleHost()
{
    if (!m_idleHost)
        return;
    m_layers->setParent(this);
    m_rootLayout->removeWidget(m_idleHost);
    delete m_idleHost;
    m_idleHost = nullptr;
    m_rootLayout->addWidget(m_layers);
    m_layers->show();
}

// ----- route stack ------------------------------------------------------------------------------------------

void RootView::pushPage(QWidget* page)
{
    if (!page)
        return;
    page->setProperty(kFocusBodyProperty, true);
    // The control of the screen below that had the keys (the link that opened this one) gets them back when
    // this screen is left.
    if (QWidget* below = topPage()) {
        QWidget* focused = window()->focusWidget();
        m_openers.insert(below, focused && below->isAncestorOf(focused) ? focused : nullptr);
    }
    m_pages.append(page);
    m_routes->addWidget(page);
    // The keyboard starts on the new screen itself (or the field the screen focuses as it is shown), not on
    // whatever control of it the focus chain reaches first when the screen below hides: the focus leaves the
    // screen below before it hides.
    releaseFocusOfRoutes();
    m_routes->setCurrentWidget(page);
    if (isVisible() && !page->isAncestorOf(window()->focusWidget()))
        page->setFocus(Qt::OtherFocusReason);
    updateBackKeys();
}

void RootView::focusFrontScreen()
{
    QWidget* top = topPage();
    if (!top || dialogOpen() || !isVisible())
        return;
    const QWidget* focused = window()->focusWidget();
    if (focused && focused->isVisible() && (focused == top || top->isAncestorOf(focused)))
        return;
    top->setFocus(Qt::OtherFocusReason);
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Screens pushed while the view was hidden could not take the keys then; and a screen swapped while hidden
    // (a gate's splash giving way to its screen) leaves the window's focus record on whatever Qt chose.
    focusFrontScreen();
}

void RootView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Activation hands the keys to the window's focus record, or to the first control of the focus chain when
    // that is gone: a hidden tab, a control of a screen beneath.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusFrontScreen();
}

void RootView::releaseFocusOfRoutes()
{
    if (QWidget* focused = window()->focusWidget(); focused && m_routes->isAncestorOf(focused))
        focused->clearFocus();
}

void RootView::pushNamed(const QString& route)
{
    pushPage(onGenerateRoute(m_scope, route));
}

void RootView::pop()
{
    if (m_pages.size() <= 1)
        return;
    QWidget* page = m_pages.takeLast();
    releaseFocusOfRoutes();
    m_routes->setCurrentWidget(m_pages.last());
    m_routes->removeWidget(page);
    page->hide();
    // The page may be the one whose button asked to leave.
    page->deleteLater();
    m_openers.remove(page);
    QPointer<QWidget> opener = m_openers.take(m_pages.last());
    if (isVisible() && !m_pages.last()->isAncestorOf(window()->focusWidget())) {
        if (opener && opener->isVisible() && opener->isEnabled() && m_pages.last()->isAncestorOf(opener))
            opener->setFocus(Qt::OtherFocusReason);
        else
            m_pages.last()->setFocus(Qt::OtherFocusReason);
    }
    updateBackKeys();
}

void RootView::dropPage(QWidget* page)
{
    m_openers.remove(page);
    m_pages.removeOne(page);
    m_routes->removeWidget(page);
    page->hide();
    // The page may be the one whose button asked for the change.
    page->deleteLater();
}

void RootView::replaceTop(const QString& route)
{
    QWidget* replaced = topPage();
    pushPage(onGenerateRoute(m_scope, route));
    if (replaced && topPage() != replaced)
        dropPage(replaced);
    updateBackKeys();
}

void RootView::resetTo(const QString& route)
{
    const QList<QWidget*> old = m_pages;
    pushPage(onGenerateRoute(m_scope, route));
    for (QWidget* page : old) {
        if (page != topPage())
            dropPage(page);
    }
    updateBackKeys();
}

QWidget* RootView::pageBelow(const QWidget* page) const
{
    for (int i = 1; i < m_pages.size(); ++i) {
        if (m_pages.at(i) == page)
            return m_pages.at(i - 1);
    }
    return nullptr;
}

void RootView::updateBackKeys()
{
    // Off while a dialog is open: its scrim answers Escape, and nothing beneath a dialog may change.
    const bool enabled = m_pages.size() > 1 && m_dialogs->empty();
    for (QShortcut* shortcut : m_backKeys)
        shortcut->setEnabled(enabled);
}

void RootView::goBack()
{
    // The idle warning lies over everything; the keys of somebody coming back are no order to leave.
    if (m_idleHost && m_idleHost->overlay())
        return;
    if (!m_dialogs->empty() || m_pages.size() <= 1)
        return;
    pop();
}

QWidget* RootView::topPage() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last();
}

int RootView::routeDepth() const
{
    return static_cast<int>(m_pages.size());
}

QWidget* RootView::pageAt(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

// ----- dialogs ----------------------------------------------------------------------------------------------

QCoro::Task<QVariant> RootView::showDialog(QWidget* card)
{
    return m_dialogs->show(card);
}

void RootView::closeDialog(QWidget* card, const QVariant& answer)
{
    m_dialogs->close(card, answer);
}

bool RootView::dialogOpen() const
{
    return !m_dialogs->empty() || (m_idleHost && m_idleHost->overlay());
}

QList<QWidget*> RootView::dialogLayers() const
{
    return m_dialogs->layers();
}

// ----- message bar ------------------------------------------------------------------------------------------

void RootView::showSnack(const QString& text)
{
    m_messageBar->showMessage(text);
}

void RootView::layoutLayers()
{
    const QRect area = m_layers->rect();
    m_routes->setGeometry(area);
    // Gone while the view is being destroyed.
    if (m_dialogs)
        m_dialogs->place(area);
    m_messageBar->place(area);
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_layers && event->type() == QEvent::Resize)
        layoutLayers();
    return QWidget::eventFilter(watched, event);
}

} // namespace wb
