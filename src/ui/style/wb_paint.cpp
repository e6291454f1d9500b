#include "ui/style/wb_paint.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace wb {

QIcon wbIcon(QStringView name)
{
    // The bundled resources are registered together with the fonts.
    registerFonts();
    return QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
}

void paintIcon(QPainter& painter, const QIcon& icon, const QRectF& rect, const QColor& color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize logical(qCeil(rect.width()), qCeil(rect.height()));
    QImage img(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        icon.paint(&ip, QRect(QPoint(0, 0), logical));
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(QRect(QPoint(0, 0), logical), color);
    }
    painter.drawImage(QRectF(rect.topLeft(), QSizeF(logical)), img);
}

QIcon tintedIcon(QStringView name, const QColor& color)
{
    QIcon tinted;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintIcon(p, wbIcon(name), QRectF(0, 0, 16, 16), color);
        p.end();
        tinted.addPixmap(pixmap);
    }
    return tinted;
}

QFont wbFont(qreal pixelSize, QFont::Weight weight)
{
    registerFonts();
    QFont f(kUiFontFamily);
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor blend(const QColor& from, const QColor& to, qreal t)
{
    auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

ColorTransition::ColorTransition(QWidget* owner, int durationMs, size_t count)
    : QObject(owner), m_animation(new QVariantAnimation(this)), m_from(count), m_to(count)
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
}

void ColorTransition::setTarget(std::vector<QColor> target, bool animate)
{
    if (target == m_to)
        return;
    m_from = animate ? current() : target;
    m_to = std::move(target);
    m_animation->stop();
    if (animate)
        m_animation->start();
    static_cast<QWidget*>(parent())->update();
}

std::vector<QColor> ColorTransition::current() const
{
    // A stopped transition has arrived; a running or paused one is on its way.
    const qreal t = m_animation->state() == QAbstractAnimation::Stopped ? 1.0 : m_animation->currentValue().toReal();
    std::vector<QColor> out(m_to.size());
    for (size_t i = 0; i < m_to.size(); ++i)
        out[i] = blend(m_from[i], m_to[i], t);
    return out;
}

bool showsFocusRing(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void followThemeAndLanguage(QWidget* widget, std::function<void()> refresh)
{
    QObject::connect(ThemeNotifier::instance(), &ThemeNotifier::changed, widget, [refresh] { refresh(); });
    QObject::connect(&L10nContext::instance(), &L10nContext::languageChanged, widget, [refresh] { refresh(); });
}

} // namespace wb
