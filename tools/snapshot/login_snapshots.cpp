// The sign-in screens: the login page, the gate's splash and a titled card with a paragraph and an error box.

#include "snapshot_registry.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "state/prefs.h"
#include "ui/kit/format.h"
#include "ui/kit/page_frame.h"
#include "ui/kit/page_section.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/auth/auth_gate.h"
#include "ui/controls/auth_text.h"
#include "ui/auth/login_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace wb::snapshot {
namespace login_snapshots {

// A scope whose preferences go nowhere; the switcher shows the language and theme of the current pass.
AppScope& snapshotScope()
{
    static AppScope* scope = [] {
        AppScope::Overrides o;
        o.dataDirectory = [] { return QString(); };
        // Each scope gets a fresh PrefsStore from this factory.
        o.prefsStore = [] { return std::make_unique<PrefsStore>(); };
        return new AppScope(std::move(o));
    }();
    // Language and theme are applied on every call, not only the first, so each pass's switcher
    // matches the current language and brightness.
    PrefsNotifier& prefs = scope->prefs();
    prefs.setLanguage(L10nContext::instance().language());
    // Dark brightness maps to the dark mode; any other brightness maps to light.
    prefs.setThemeMode(currentBrightness() == Brightness::dark ? ThemeMode::dark : ThemeMode::light);
    return *scope;
}

QImage render(QWidget* widget)
{
    // Every login entry renders at 900×680 without showing a real window.
    widget->resize(900, 680);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return widget->grab().toImage();
}

QWidget* page(QWidget* content)
{
    // Fills the background so the grab does not come out transparent where the content paints
    // nothing.
    content->setAutoFillBackground(true);
    return content;
}

const bool registered = [] {
    add({QStringLiteral("login_page"), [] { return page(new LoginPage(snapshotScope())); }, render});
    add({QStringLiteral("login_page_filled"),
         [] {
             auto* login = new LoginPage(snapshotScope());
             // The fields are filled directly through the page's accessors, without simulating
             // typing.
             login->usernameField()->setText(QStringLiteral("alice@example.com"));
             login->passwordField()->setText(QStringLiteral("secret"));
             return page(login);
         },
         render});
    add({QStringLiteral("auth_splash"), [] { return page(makeAuthSplash()); }, render});
    add({QStringLiteral("auth_card"),
         [] {
             auto* text = new AuthText(translated("auth.forgotLead"));
             auto* error = new AuthError(translated("auth.notVerified"));
             // The card takes the prefs notifier, a title and its child widgets in order: the
             // paragraph, then the error box.
             return page(new AuthCard(snapshotScope().prefs(), translated("auth.forgotTitle"), {text, error}));
         },
         render});
    add({QStringLiteral("account_scaffold"),
         [] {
             auto* edit = new QPushButton(QStringLiteral("Edit"));
             edit->setProperty("kind", QStringLiteral("text"));
             auto* first = new PageSection(
                 translated("req.company_name"), translated("req.legal_status"), edit,
                 {new QLabel(QStringLiteral("Workbloom Studio")), new QLabel(QStringLiteral("INN 7701234567"))});
             // The title is a WbText built from a lambda, so requisiteLabel is called when the
             // text is needed. This section has no subtitle and no action widget.
             auto* second = new PageSection(WbText([] { return requisiteLabel(QStringLiteral("bank_name")); }),
                                            std::nullopt, nullptr, {new QLabel(QStringLiteral("Bank of Example"))});
             // The frame is configured with designated initializers: a name, a title bar and a
             // fixed title.
             auto* frame = new PageFrame(
                 {.name = QStringLiteral("account"), .titleBar = true, .title = WbText(QStringLiteral("Profile"))});
             frame->addChild(first);
             frame->addChild(second);
             return page(frame);
         },
         render});
    return true;
}();

} // namespace login_snapshots
} // namespace wb::snapshot
