/*
 * Holds the light and dark palettes, the palette in force and a parser for colour text. Each
 * palette is built once from a list of values walked in slotTable() order, so a list must keep one
 * value per slot in that order. wb() and currentBrightness() only read globals that start light
 * and are written elsewhere; ThemeNotifier is the single object that announces a change to them.
 */
#include "ui/style/theme.h"

#include <optional>

namespace wb {

namespace {

WbColors makeColors(std::initializer_list<QRgb> values)
{
    WbColors c;
    auto it = values.begin();
    // One value per slot is consumed; a list shorter than the table would be read past its end.
    for (const auto& slot : WbColors::slotTable())
        c.*(slot.second) = QColor::fromRgba(*it++);
    return c;
}

std::optional<quint64> parseHex(const QString& digits)
{
    // Sixteen hex digits fill 64 bits exactly, so the shifts below cannot overflow.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    quint64 value = 0;
    for (QChar ch : digits) {
        const char16_t u = ch.unicode();
        int d = -1;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        // Any non-hex character fails the whole text, which the caller turns into the fallback
        // colour.
        if (d < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<quint64>(d);
    }
    return value;
}

} // namespace

// Written by applyTheme (theme_apply.cpp).
WbColors g_currentColors = WbColors::light();
Brightness g_currentBrightness = Brightness::light;

const std::vector<WbColors::Slot>& WbColors::slotTable()
{
    // The order here is the order of the values in light() and dark(): the fourth value of each
    // lands in hover.
    static const std::vector<Slot> table{
        {"bg", &WbColors::bg},
        {"surface", &WbColors::surface},
        {"columnBg", &WbColors::columnBg},
        {"hover", &WbColors::hover},
        {"border", &WbColors::border},
        {"borderStrong", &WbColors::borderStrong},
        {"text", &WbColors::text},
        {"textMuted", &WbColors::textMuted},
        {"accent", &WbColors::accent},
        {"primary", &WbColors::primary},
        {"primaryHover", &WbColors::primaryHover},
        {"accentBg", &WbColors::accentBg},
        {"accentText", &WbColors::accentText},
        {"ink", &WbColors::ink},
        {"white", &WbColors::white},
        {"success", &WbColors::success},
        {"successBg", &WbColors::successBg},
        {"live", &WbColors::live},
        {"warningBg", &WbColors::warningBg},
        {"warningBorder", &WbColors::warningBorder},
        {"warning", &WbColors::warning},
        {"danger", &WbColors::danger},
        {"dangerBg", &WbColors::dangerBg},
        {"markRing", &WbColors::markRing},
        {"markAccent", &WbColors::markAccent},
        {"amber", &WbColors::amber},
    };
    return table;
}

const WbColors& WbColors::light()
{
    // Built on first call and then shared for the process's lifetime.
    static const WbColors c = makeColors({
        0xFFF7F6FB, 0xFFFFFFFF, 0xFFEFEDF7, 0xFFF5F3FF, 0xFFE6E2F3, 0xFFD3CDEA, 0xFF1B1440, 0xFF5B5675, 0xFF6A48F0,
        0xFF6A48F0, 0xFF5A38DE, 0xFFEEEAFE, 0xFF4F32C9, 0xFF1B1440, 0xFFFFFFFF, 0xFF13865A, 0xFFE3F5EC, 0xFF3DDC97,
        0xFFFFF4DB, 0xFFF5C66B, 0xFF7A4A00, 0xFFC62F2F, 0xFFFDECEC, 0xFF1B1440, 0xFF6A48F0, 0xFFF5A524,
    });
    return c;
}

const WbColors& WbColors::dark()
{
    static const WbColors c = makeColors({
        0xFF120E2B, 0xFF1C1740, 0xFF171236, 0xFF231D4D, 0xFF2E2858, 0xFF423A7E, 0xFFF1EFFC, 0xFFABA6CA, 0xFFA99BFF,
        0xFF6A48F0, 0xFF5A38DE, 0xFF2A2260, 0xFFC9BFFF, 0xFF0B0820, 0xFFFFFFFF, 0xFF4BD79A, 0xFF133A2B, 0xFF3DDC97,
        0xFF35270C, 0xFF7A5A1C, 0xFFFFD28A, 0xFFFF7A7A, 0xFF3A1622, 0xFFF5F3FF, 0xFFA99BFF, 0xFFF5A524,
    });
    return c;
}

WbColors WbColors::lerp(const WbColors* other, double t) const
{
    // A null other, or any t below 0.5, keeps this palette; 0.5 and above give the other one
    // whole.
    if (!other || t < 0.5)
        return *this;
    return *other;
}

QColor hexColor(const QString& text)
{
    QString digits = text;
    // Only the first "#" is removed, wherever it stands.
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        digits.remove(hash, 1);
    if (digits.size() == 6)
        digits.prepend(QLatin1String("FF"));
    const std::optional<quint64> value = parseHex(digits);
    if (!value)
        return QColor::fromRgba(kFallbackSlate);
    // Only the low 32 bits are kept, so longer digit runs lose their leading digits.
    return QColor::fromRgba(static_cast<QRgb>(*value & 0xFFFFFFFFu));
}

const WbColors& wb()
{
    return g_currentColors;
}

Brightness currentBrightness()
{
    return g_currentBrightness;
}

ThemeNotifier* ThemeNotifier::instance()
{
    // Created on first call without a parent and kept for the rest of the process, so every
    // connection made to it stays valid.
    static ThemeNotifier* notifier = new ThemeNotifier;
    return notifier;
}

} // namespace wb
