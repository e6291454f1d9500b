/*
 * Keeps the error as a WbText rather than a string, so each language change resolves it again, and
 * rebuilds the label's style sheet from the theme's danger colours on each theme change.
 */
#include "ui/controls/auth_error.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"

#include <QVBoxLayout>

namespace wb {

AuthError::AuthError(WbText text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    // The label has no parent until the layout adds it to this widget.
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
    // Stored so that a later language change re-resolves this new text rather than the old one.
    m_text = std::move(text);
    m_label->setText(m_text.resolve());
}

void AuthError::showMessage(const std::optional<WbText>& text)
{
    // nullopt only hides the box; the previous text stays in the label.
    if (!text) {
        hide();
        return;
    }
    setText(*text);
    show();
}

QString AuthError::text() const
{
    // The resolved text as currently shown, not the stored WbText.
    return m_label->text();
}

void AuthError::restyle()
{
    // HexArgb keeps the alpha of the theme colours, which a plain name would drop.
    m_label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; border-radius: 10px; "
                                          "padding: 10px 12px; font-size: 13px; }")
                               .arg(wb().danger.name(QColor::HexArgb), wb().dangerBg.name(QColor::HexArgb)));
}

} // namespace wb
