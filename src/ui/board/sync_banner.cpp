/*
 * Shows the sync engine's state as a strip with text, a colour look and an optional sign-in
 * button. lookFor maps a state to a Look without touching the widget, and refresh applies it.
 * refresh runs at construction, on every stateChanged signal, and on theme or language changes,
 * which re-read the engine's current state.
 */
#include "ui/board/sync_banner.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/kit/error_text.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace wb {

// The checks run in priority order: a refused session while online, then an online state with
// nothing pending and no error (hidden), a conflict, an error with nothing pending, the pending
// count, and finally the offline lines.
SyncBanner::Look SyncBanner::lookFor(const SyncState& s)
{
    const L10nContext& l = L10nContext::instance();
    // No answer signs the user out; the strip says why nothing syncs and leaves the choice to the user.
    if (s.online && s.sessionRefused)
        return {true, l.t(QStringLiteral("sync.sessionRefused")), false, true};
    if (s.online) {
        if (s.pending == 0 && !s.lastError)
            return {};
        // A conflict wins over a pending count: with 3 changes waiting and a "conflict" error, the
        // strip shows the conflict text.
        if (s.lastError && *s.lastError == QStringLiteral("conflict"))
            return {true, l.t(QStringLiteral("sync.conflict")), false};
        if (s.pending == 0)
            return {true, l.t(QStringLiteral("sync.error")), false};
        // Only this case uses the accent look; every other visible case uses the warning look.
        return {true, l.t(QStringLiteral("sync.pending"), {{QStringLiteral("n"), s.pending}}), true};
    }
    QString offline = s.pending == 0
                          ? l.t(QStringLiteral("sync.offline"))
                          : l.t(QStringLiteral("sync.offlinePending"), {{QStringLiteral("count"), s.pending}});
    // A certificate, an address or a server failure the user can act on is named above the offline line.
    if (s.offlineCause) {
        // A cause that serverProblemText cannot name leaves the offline line alone.
        if (const std::optional<QString> why = serverProblemText(*s.offlineCause))
            offline = *why + QLatin1Char('\n') + offline;
    }
    return {true, offline, false};
}

SyncBanner::SyncBanner(SyncEngine& engine, std::function<void()> signInAgain, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_label(new QLabel(this)), m_signInAgain(new QPushButton(this))
{
    setObjectName(QStringLiteral("syncBanner"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->addWidget(m_label, 1);
    row->addWidget(m_signInAgain);
    m_signInAgain->setObjectName(QStringLiteral("signInAgain"));
    m_signInAgain->setProperty("kind", QStringLiteral("text"));
    m_signInAgain->setCursor(Qt::PointingHandCursor);
    m_signInAgain->hide();
    connect(m_signInAgain, &QPushButton::clicked, this, [signInAgain = std::move(signInAgain)] {
        if (signInAgain)
            signInAgain();
    });
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(wbFont(13, QFont::DemiBold));
    connect(&m_engine, &SyncEngine::stateChanged, this,
            [this](const SyncState&, const SyncState& now) { refresh(now); });
    followThemeAndLanguage(this, [this] { refresh(m_engine.state()); });
    refresh(m_engine.state());
}

QString SyncBanner::text() const
{
    return m_look.text;
}

void SyncBanner::refresh(const SyncState& state)
{
    m_look = lookFor(state);
    setVisible(m_look.shown);
    const WbColors& c = wb();
    QPalette pal = palette();
    // With auto-fill on, the palette's Window colour is the strip's background.
    pal.setColor(QPalette::Window, m_look.accent ? c.accentBg : c.warningBg);
    setPalette(pal);
    m_label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg((m_look.accent ? c.accentText : c.warning).name()));
    m_label->setText(m_look.text);
    // Set on every refresh, even while the button is hidden, so a language change reaches its
    // text.
    m_signInAgain->setText(L10nContext::instance().t(QStringLiteral("sync.signInAgain")));
    m_signInAgain->setVisible(m_look.signInAgain);
}

} // namespace wb
