#include "ui/style/wb_paint.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"

#include <QCache>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace wb {

namespace {

// Tinted icons are drawn again and again with the same few names, colours and sizes (every row of a list, every
// repaint of a button), so each one is drawn once and kept. The caches belong to the interface thread; drawing
// elsewhere goes without them.
bool onInterfaceThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

struct TintKey
{
    qint64 icon;
    QRgb color;
    QSize size;
    int dprHundredths;

    bool operator==(const TintKey&) const = default;
};

size_t qHash(const TintKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.icon, k.color, k.size.width(), k.size.height(), k.dprHundredths);
}

struct TintedIconKey
{
    QString name;
    QRgb color;
    int size;

    bool operator==(const TintedIconKey&) const = default;
};

size_t qHash(const TintedIconKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.name, k.color, k.size);
}

// Costs are bytes of pixels; a few hundred icons of button size fit.
constexpr int kTintCacheBytes = 4 * 1024 * 1024;
// Each tinted icon holds two pixmaps of the pixel cache's kind.
constexpr int kTintedIconCount = 512;
constexpr int kBundledIconCount = 128;

QCache<TintKey, QImage>& tintCache();
QCache<TintedIconKey, QIcon>& tintedIconCache();
QCache<QString, QIcon>& bundledIconCache();

// The caches are emptied when the application object goes, so no icon outlives the plugins that draw it.
void emptyCachesOnExit()
{
    static const bool registered = [] {
        qAddPostRoutine([] {
            tintCache().clear();
            tintedIconCache().clear();
            bundledIconCache().clear();
        });
        return true;
    }();
    (void)registered;
}

QCache<TintKey, QImage>& tintCache()
{
    static QCache<TintKey, QImage> cache(kTintCacheBytes);
    emptyCachesOnExit();
    return cache;
}

QCache<TintedIconKey, QIcon>& tintedIconCache()
{
    static QCache<TintedIconKey, QIcon> cache(kTintedIconCount);
    emptyCachesOnExit();
    return cache;
}

QCache<QString, QIcon>& bundledIconCache()
{
    static QCache<QString, QIcon> cache(kBundledIconCount);
    emptyCachesOnExit();
    return cache;
}

QImage drawTinted(const QIcon& icon, QSize logical, qreal dpr, const QColor& color)
{
    QImage img(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter ip(&img);
    icon.paint(&ip, QRect(QPoint(0, 0), logical));
    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ip.fillRect(QRect(QPoint(0, 0), logical), color);
    return img;
}

// The icon drawn in one colour at a logical size and pixel ratio, from the cache when it was drawn before.
QImage tintedImage(const QIcon& icon, QSize logical, qreal dpr, const QColor& color)
{
    if (!onInterfaceThread())
        return drawTinted(icon, logical, dpr, color);
    const TintKey key{icon.cacheKey(), color.rgba(), logical, qRound(dpr * 100)};
    if (const QImage* cached = tintCache().object(key))
        return *cached;
    QImage img = drawTinted(icon, logical, dpr, color);
    // An image larger than the whole cache is not kept (the cache drops it at once).
    tintCache().insert(key, new QImage(img), img.sizeInBytes());
    return img;
}

} // namespace

QIcon wbIcon(QStringView name)
{
    // The bundled resources are registered together with the fonts.
    registerFonts();
    // One icon object per name, so what is drawn from it is cached under one key.
    const QString key = name.toString();
    if (onInterfaceThread()) {
        if (const QIcon* cached = bundledIconCache().object(key))
            return *cached;
    }
    QIcon icon(QStringLiteral(":/icons/") + key + QStringLiteral(".svg"));
    if (onInterfaceThread())
        bundledIconCache().insert(key, new QIcon(icon));
    return icon;
}

void paintIcon(QPainter& painter, const QIcon& icon, const QRectF& rect, const QColor& color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize logical(qCeil(rect.width()), qCeil(rect.height()));
    painter.drawImage(QRectF(rect.topLeft(), QSizeF(logical)), tintedImage(icon, logical, dpr, color));
}

QIcon tintedIcon(QStringView name, const QColor& color, int size)
{
    const TintedIconKey key{name.toString(), color.rgba(), size};
    if (onInterfaceThread()) {
        if (const QIcon* cached = tintedIconCache().object(key))
            return *cached;
    }
    const QIcon source = wbIcon(name);
    QIcon tinted;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap = QPixmap::fromImage(tintedImage(source, QSize(size, size), dpr, color));
        pixmap.setDevicePixelRatio(dpr);
        tinted.addPixmap(pixmap);
    }
    if (onInterfaceThread())
        tintedIconCache().insert(key, new QIcon(tinted));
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

void paintHairlineCard(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(wb().border, 1));
    painter.setBrush(wb().surface);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QPainterPath hairlineCardShape(const QRectF& box, qreal radius)
{
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    return shape;
}

void paintHairlineCard(QPainter& painter, const QPainterPath& shape)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, wb().surface);
    painter.setPen(QPen(wb().border, 1));
    painter.drawPath(shape);
}

QPainterPath clipToPictureFrame(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.setClipPath(shape);
    return shape;
}

void paintCovering(QPainter& painter, const QRectF& box, const QPixmap& picture)
{
    if (picture.isNull() || box.isEmpty())
        return;
    const QSizeF source = picture.deviceIndependentSize();
    const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF target(box.x() + (box.width() - drawn.width()) / 2, box.y() + (box.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
    painter.restore();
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
