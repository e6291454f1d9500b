#include "app/root_view.h"

#include "app/routes.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "platform/method_channel.h"
#include "platform/timer_source.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/idle_detector.h"
#include "state/prefs.h"
#include "ui/widgets/idle_warning_host.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>

namespace wb {

// One dialog on the window: its scrim layer, the card, and whoever awaits the answer.
struct RootView::OpenDialog
{
    QPointer<QWidget> layer;
    QPointer<QWidget> card;
    // Who had the keyboard focus when the dialog opened; it gets it back when the dialog closes.
    QPointer<QWidget> focusBefore;
    std::optional<QVariant> answer;
    std::coroutine_handle<> waiter;
};

namespace {

// The scrim under a dialog card: dims what lies below, takes every pointer press, and answers "nothing" to a
// press beside the card or to Escape.
class DialogLayer : public QWidget
{
public:
    explicit DialogLayer(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dialogLayer"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoMousePropagation);
    }

    QPointer<QWidget> card;
    std::function<void()> onDismiss;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor scrim = wb().ink;
        scrim.setAlphaF(currentBrightness() == Brightness::dark ? 0.6 : 0.45);
        p.fillRect(rect(), scrim);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (card && card->geometry().contains(event->position().toPoint()))
            return;
        dismiss();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            dismiss();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void dismiss()
    {
        if (onDismiss) {
            auto run = onDismiss;
            run();
        }
    }
};

struct DialogAwaiter
{
    std::shared_ptr<RootView::OpenDialog> dialog;
    bool await_ready() const noexcept { return dialog->answer.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { dialog->waiter = waiter; }
    QVariant await_resume() const { return dialog->answer.value_or(QVariant()); }
};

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

} // namespace

RootView::RootView(AppScope& scope, AppOptions options, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_options(std::move(options))
{
    static const bool pagesRegistered = [] {
        registerBuiltInPages();
        return true;
    }();
    (void)pagesRegistered;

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
    m_snack = new QLabel(m_layers);
    m_snack->setObjectName(QStringLiteral("snackBar"));
    m_snack->setWordWrap(true);
    m_snack->hide();
    m_snackTimer = m_scope.timers().makeTimer();
    m_snackTimer->onTimeout = [this] {
        m_snack->hide();
        nextSnack();
    };
    m_rootLayout->addWidget(m_layers);

    Shell::setCurrent(this);

    PrefsNotifier& prefs = m_scope.prefs();
    onPrefsChanged(prefs.value());
    connect(&prefs, &PrefsNotifier::changed, this, [this](const Prefs&, const Prefs& now) { onPrefsChanged(now); });

    AuthNotifier& auth = m_scope.auth();
    connect(&auth, &AuthNotifier::changed, this,
            [this](const AuthState& old, const AuthState& now) { onAuthChanged(old, now); });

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
    if (Shell::current() == this)
        Shell::setCurrent(nullptr);
    m_snackTimer.reset();
    // Whoever still awaits a dialog hears "nothing", once this view and its screens are fully gone, so their
    // guards see them gone.
    for (const auto& dialog : std::exchange(m_dialogs, {})) {
        dialog->answer = QVariant();
        if (auto waiter = std::exchange(dialog->waiter, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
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
    restyleSnack();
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
        detach(_uploadLocale(language));
    });
}

QCoro::Task<> RootView::_uploadLocale(QString language)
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
        _ensureIdleDetector();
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

void RootView::_ensureIdleDetector()
{
    if (m_detector)
        return;
    MethodChannelRegistry& registry = m_options.channels ? *m_options.channels : MethodChannelRegistry::instance();
    SyncEngine* engine = &m_scope.syncEngine();
    m_detector = new IdleDetector(
        m_scope.store(), [engine] { return engine->push(); }, MethodChannel(kIdleChannelName, registry),
        m_options.window, &m_scope.timers(), this);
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
    page->setProperty("wbRouteDepth", static_cast<int>(m_pages.size()) + 1);
    m_pages.append(page);
    m_routes->addWidget(page);
    m_routes->setCurrentWidget(page);
    // The keyboard starts on the new screen itself, not on whatever control of it the focus chain reaches
    // first when the screen below hides.
    if (isVisible() && !page->isAncestorOf(window()->focusWidget()))
        page->setFocus(Qt::OtherFocusReason);
    updateBackKeys();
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
    m_routes->setCurrentWidget(m_pages.last());
    m_routes->removeWidget(page);
    page->hide();
    // The page may be the one whose button asked to leave.
    page->deleteLater();
    if (isVisible() && !m_pages.last()->isAncestorOf(window()->focusWidget()))
        m_pages.last()->setFocus(Qt::OtherFocusReason);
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
    const bool enabled = m_pages.size() > 1 && m_dialogs.empty();
    for (QShortcut* shortcut : m_backKeys)
        shortcut->setEnabled(enabled);
}

void RootView::goBack()
{
    // The idle warning lies over everything; the keys of somebody coming back are no order to leave.
    if (m_idleHost && m_idleHost->overlay())
        return;
    if (!m_dialogs.empty() || m_pages.size() <= 1)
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
    if (!card)
        co_return QVariant();
    auto dialog = std::make_shared<OpenDialog>();
    auto* layer = new DialogLayer(m_layers);
    auto* grid = new QGridLayout(layer);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->addWidget(card, 0, 0, Qt::AlignCenter);
    layer->card = card;
    dialog->layer = layer;
    dialog->card = card;
    dialog->focusBefore = window()->focusWidget();
    QPointer<QWidget> cardRef(card);
    layer->onDismiss = [this, cardRef] {
        if (cardRef)
            closeDialog(cardRef, QVariant());
    };
    m_dialogs.push_back(dialog);
    updateBackKeys();
    layer->setGeometry(m_layers->rect());
    layer->show();
    layer->raise();
    m_snack->raise();
    card->show();
    // The card may have put the focus on its first field when it was shown; the layer takes it only
    // otherwise, so Escape still reaches it and nothing behind the scrim keeps the keyboard.
    QWidget* focused = card->window()->focusWidget();
    if (focused != card && !card->isAncestorOf(focused))
        layer->setFocus(Qt::OtherFocusReason);

    DialogAwaiter answered{dialog};
    QVariant answer = co_await answered;
    co_return answer;
}

void RootView::closeDialog(QWidget* card, const QVariant& answer)
{
    if (!card)
        return;
    auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(), [card](const auto& d) {
        return d->card && (d->card == card || d->card->isAncestorOf(card));
    });
    if (it == m_dialogs.end())
        return;
    std::shared_ptr<OpenDialog> dialog = *it;
    m_dialogs.erase(it);
    updateBackKeys();
    if (dialog->layer) {
        dialog->layer->hide();
        // The card's own button may be what closes it.
        dialog->layer->deleteLater();
    }
    if (!m_dialogs.empty() && m_dialogs.back()->layer)
        m_dialogs.back()->layer->setFocus(Qt::OtherFocusReason);
    else if (dialog->focusBefore && dialog->focusBefore->isVisible() && dialog->focusBefore->isEnabled())
        dialog->focusBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* page = topPage(); page && page->isVisible())
        // Not wherever the focus chain happens to go next (a card's copy button, under a Space press).
        page->setFocus(Qt::OtherFocusReason);
    dialog->answer = answer;
    if (auto waiter = std::exchange(dialog->waiter, {}))
        waiter.resume();
}

QList<QWidget*> RootView::dialogLayers() const
{
    QList<QWidget*> layers;
    for (const auto& dialog : m_dialogs) {
        if (dialog->layer)
            layers.append(dialog->layer);
    }
    return layers;
}

// ----- message bar ------------------------------------------------------------------------------------------

void RootView::showSnack(const QString& text)
{
    m_snackQueue.append(text);
    if (!m_snack->isVisible())
        nextSnack();
}

void RootView::nextSnack()
{
    if (m_snackQueue.isEmpty()) {
        m_snack->hide();
        return;
    }
    m_snack->setText(m_snackQueue.takeFirst());
    restyleSnack();
    layoutLayers();
    m_snack->show();
    m_snack->raise();
    m_snackTimer->start(kSnackMs, false);
}

void RootView::restyleSnack()
{
    // On the dark page the ink is close to the background, so the bar gets an outline there.
    const QColor outline = currentBrightness() == Brightness::dark ? wb().borderStrong : wb().ink;
    m_snack->setStyleSheet(QStringLiteral("QLabel#snackBar { background-color: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 10px; padding: 12px 18px; font-size: 14px; }")
                               .arg(wb().ink.name(), wb().white.name(), outline.name()));
}

void RootView::layoutLayers()
{
    const QRect area = m_layers->rect();
    m_routes->setGeometry(area);
    for (const auto& dialog : m_dialogs) {
        if (dialog->layer)
            dialog->layer->setGeometry(area);
    }
    if (!m_snack->text().isEmpty()) {
        const int maxWidth = std::max(120, std::min(560, area.width() - 32));
        m_snack->setMaximumWidth(maxWidth);
        const QSize hint = m_snack->sizeHint().boundedTo(QSize(maxWidth, area.height()));
        const int height =
            m_snack->heightForWidth(hint.width()) > 0 ? m_snack->heightForWidth(hint.width()) : hint.height();
        m_snack->setGeometry((area.width() - hint.width()) / 2, area.height() - 24 - height, hint.width(), height);
    }
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_layers && event->type() == QEvent::Resize)
        layoutLayers();
    return QWidget::eventFilter(watched, event);
}

} // namespace wb
