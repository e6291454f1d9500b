#pragma once

#include "app/app_library.h"
#include "app/message_bar.h"
#include "ui/style/theme.h"
#include "data/app_db.h"
#include "ui/kit/shell.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QShortcut;
class QStackedWidget;
class QVBoxLayout;

namespace wb {

class AppScope;
class DialogStack;
class IdleDetector;
class IdleWarningHost;
class HostCallRegistry;
class WindowController;
struct AuthState;
struct Prefs;

// What the root view takes from the host side.
struct AppOptions
{
    // Where the host answers the "hourloom/idle" channel; the process-wide registry when null.
    HostCallRegistry* channels = nullptr;
    // The window the idle warning pins on top; may be null.
    WindowController* window = nullptr;
    QString initialRoute = QStringLiteral("/");
    // The light or dark look the operating system prefers, for the "system" theme mode.
    Brightness systemBrightness = Brightness::light;
};

// The root view: applies the preferences' theme and language, ties sign-in to synchronisation and idle
// detection, and holds the window's layers, bottom to top: the route stack, in-window dialogs, the message bar,
// and, while somebody is signed in, the idle warning over all of them. It is the running application's Shell.
class RootView : public QWidget, public Shell
{
    Q_OBJECT

public:
    static constexpr int kSnackMs = MessageBar::kShowMs;

    using Options = AppOptions;

    explicit RootView(AppScope& scope, AppOptions options = AppOptions(), QWidget* parent = nullptr);
    ~RootView() override;

    void pushNamed(const QString& route) override;
    void pop() override;
    void replaceTop(const QString& route) override;
    void resetTo(const QString& route) override;
    QWidget* topPage() const override;
    QWidget* pageBelow(const QWidget* page) const override;
    QCoro::Task<QVariant> showDialog(QWidget* card) override;
    void closeDialog(QWidget* card, const QVariant& answer = {}) override;
    bool dialogOpen() const override;
    void showSnack(const QString& text) override;

    // Present exactly while a user is signed in.
    IdleDetector* idleDetector() const { return m_detector; }
    IdleWarningHost* idleHost() const { return m_idleHost; }
    int routeDepth() const;
    QWidget* pageAt(int index) const;
    // The scrim layers of the open dialogs, oldest first.
    QList<QWidget*> dialogLayers() const;
    QLabel* snackBar() const { return m_messageBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Puts the keys on the top screen unless a visible control of it holds them already; nothing while a dialog
    // lies over it.
    void focusFrontScreen();
    // Takes the keyboard focus off the shown screen, so hiding it does not hand the focus down its chain.
    void releaseFocusOfRoutes();
    void ensureIdleDetector();
    QCoro::Task<> uploadLocale(QString language);

    void onAuthChanged(const AuthState& old, const AuthState& now);
    void onPrefsChanged(const Prefs& prefs);
    void onTasksUpdated();
    void checkLocale();
    void wrapInIdleHost();
    void unwrapIdleHost();
    void pushPage(QWidget* page);
    // Takes a page out of the stack that is not the shown one.
    void dropPage(QWidget* page);
    void layoutLayers();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape and Alt+Left leave a screen opened over another one, while nothing lies over it.
    void goBack();
    void updateBackKeys();

    AppScope& m_scope;
    Options m_options;
    QVBoxLayout* m_rootLayout;
    QWidget* m_layers;
    QStackedWidget* m_routes;
    QList<QWidget*> m_pages;
    // For each page with another one over it, the control of it that had the keys when that one opened.
    QHash<const QWidget*, QPointer<QWidget>> m_openers;
    MessageBar* m_messageBar;
    std::unique_ptr<DialogStack> m_dialogs;
    IdleDetector* m_detector = nullptr;
    IdleWarningHost* m_idleHost = nullptr;
    LiveQuery<Task>* m_tasks = nullptr;
    QList<QShortcut*> m_backKeys;
    bool m_localeCheckQueued = false;
    bool m_themeApplied = false;
    bool m_localeUploading = false;
};

} // namespace wb
