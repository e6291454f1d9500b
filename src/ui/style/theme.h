#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include <utility>
#include <vector>

class QApplication;

namespace wb {

// The product's palette: 26 named colours in a light and a dark set. Screens and custom-painted controls
// take every colour from here by slot, through wb().
struct WbColors
{
    QColor bg;
    QColor surface;
    QColor columnBg;
    QColor hover;
    QColor border;
    QColor borderStrong;
    QColor text;
    QColor textMuted;
    QColor accent;
    QColor primary;
    QColor primaryHover;
    QColor accentBg;
    QColor accentText;
    QColor ink;
    QColor white;
    QColor success;
    QColor successBg;
    QColor live;
    QColor warningBg;
    QColor warningBorder;
    QColor warning;
    QColor danger;
    QColor dangerBg;
    QColor markRing;
    QColor markAccent;
    QColor amber;

    static const WbColors& light();
    static const WbColors& dark();

    // The palette never blends: it switches to the other set at the midpoint of a theme change.
    // Without another palette it stays this one.
    WbColors lerp(const WbColors* other, double t) const;
    WbColors lerp(const WbColors& other, double t) const { return lerp(&other, t); }

    // Every slot with its name, in the palette's order.
    using Slot = std::pair<const char*, QColor WbColors::*>;
    static const std::vector<Slot>& slotTable();

    bool operator==(const WbColors&) const = default;
};

// These four are the same in both sets; the theme uses them directly.
inline constexpr QRgb kPrimaryViolet = 0xFF6A48F0;
inline constexpr QRgb kPrimaryVioletHover = 0xFF5A38DE;
inline constexpr QRgb kLiveGreen = 0xFF3DDC97;
inline constexpr QRgb kAmber = 0xFFF5A524;
// What hexColor gives for text that does not parse.
inline constexpr QRgb kFallbackSlate = 0xFF64748B;

// A colour text of clients and projects ("#" and six hex digits, or eight with alpha) to a colour.
QColor hexColor(const QString& text);

enum class Brightness
{
    light,
    dark
};

// Everything applyTheme installs: the palette, a style sheet that gives stock widgets the product's look,
// and the base font.
struct WbTheme
{
    Brightness brightness = Brightness::light;
    WbColors colors;
    QPalette palette;
    QString styleSheet;
    QFont font;
};

WbTheme buildTheme(Brightness brightness);

// Restyles every open widget at once and makes wb() answer with the new colours.
void applyTheme(QApplication& app, Brightness brightness);

// The colours of the theme in force (light until a theme is applied).
const WbColors& wb();
Brightness currentBrightness();

// Tells custom-painted controls that wb() has changed.
class ThemeNotifier : public QObject
{
    Q_OBJECT

public:
    static ThemeNotifier* instance();

Q_SIGNALS:
    void changed(wb::Brightness brightness);

private:
    ThemeNotifier() = default;
};

// Registers the bundled Manrope and Fraunces fonts and the fallbacks for scripts they lack; only the first
// call does any work. False when a bundled font could not be loaded (the system's fonts stand in).
bool registerFonts();

inline const QString kUiFontFamily = QStringLiteral("Manrope");
inline const QString kBrandFontFamily = QStringLiteral("Fraunces");

} // namespace wb
