#include "ui/board/sync_banner.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>

namespace wb {

SyncBanner::Look SyncBanner::lookFor(const SyncState& s)
{
    const L10nContext& l = L10nContext::instance();
    if (s.online) {
        if (s.pending == 0 && !s.lastError)
            return {};
        if (s.lastError && *s.lastError == QStringLiteral("conflict"))
            return {true, l.t(QStringLiteral("sync.conflict")), false};
        if (s.pending == 0)
            return {true, l.t(QStringLiteral("sync.error")), false};
        return {true, l.t(QStringLiteral("sync.pending"), {{QStringLiteral("n"), s.pending}}), true};
    }
    if (s.pending == 0)
        return {true, l.t(QStringLiteral("sync.offline")), false};
    return {true, l.t(QStringLiteral("sync.offlinePending"), {{QStringLiteral("count"), s.pending}}), false};
}

SyncBanner::SyncBanner(SyncEngine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("syncBanner"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->addWidget(m_label);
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
    pal.setColor(QPalette::Window, m_look.accent ? c.accentBg : c.warningBg);
    setPalette(pal);
    m_label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg((m_look.accent ? c.accentText : c.warning).name()));
    m_label->setText(m_look.text);
}

} // namespace wb
