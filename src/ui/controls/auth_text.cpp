/*
 * Shows a WbText as wrapped, centred label text. It resolves the text again whenever the language
 * changes and takes the theme's muted colour again whenever the theme changes.
 */
#include "ui/controls/auth_text.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"

namespace wb {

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
    // HexArgb keeps any alpha of the muted colour in the style sheet.
    setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(wb().textMuted.name(QColor::HexArgb)));
}

} // namespace wb
