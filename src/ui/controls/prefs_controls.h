#pragma once

#include "state/prefs.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

class QMenu;

namespace wb {

class WrapLayout;

// The pill-shaped language picker: the chosen language by its own name and a chevron; a click opens a menu
// of the six languages. It is as wide as the widest name, so switching languages does not move its neighbours.
class LanguagePicker : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kHeight = 32;
    static constexpr int kPaddingX = 12;
    static constexpr int kChevron = 18;
    static constexpr int kChevronGap = 4;

    explicit LanguagePicker(QWidget* parent = nullptr);

    void setLanguage(const QString& code);
    const QString& language() const { return m_language; }
    // The menu of languages: one action per language, its data() the code.
    QMenu* menu() const { return m_menu; }
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void languageChosen(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    QString m_language;
    QMenu* m_menu;
};

// One segment of the theme switch: an icon and, in the full form, its text.
class ThemeSegment : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kHeight = 32;
    static constexpr int kPaddingX = 12;
    static constexpr int kIcon = 16;
    static constexpr int kIconGap = 8;

    ThemeSegment(ThemeMode mode, bool compact, QWidget* parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    bool isCompact() const { return m_compact; }
    bool showsText() const { return !m_compact; }
    void setFirst(bool first) { m_first = first; }
    void setLast(bool last) { m_last = last; }

    QColor fillColor() const;
    QColor foregroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    ThemeMode m_mode;
    bool m_compact;
    bool m_first = false;
    bool m_last = false;
};

// The three-segment theme switch (system, light, dark); exactly one segment is selected.
class ThemeSwitch : public QWidget
{
    Q_OBJECT

public:
    ThemeSwitch(bool compact, QWidget* parent = nullptr);

    void setMode(ThemeMode mode);
    ThemeMode mode() const { return m_mode; }
    ThemeSegment* segment(ThemeMode mode) const;

Q_SIGNALS:
    void modeChosen(wb::ThemeMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeMode m_mode = ThemeMode::system;
    std::array<ThemeSegment*, 3> m_segments{};
};

// Where the user changes the interface language and the theme mode: the language picker and the theme switch
// side by side, 12 apart, wrapping onto a second line 8 below when too narrow. The full form (settings) labels
// the theme segments; the compact form (sign-in screens, public report) shows only their icons. It shows the
// notifier's current Prefs and follows their changes.
class PrefsControls : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSpacing = 12;
    static constexpr int kRunSpacing = 8;

    PrefsControls(PrefsNotifier& prefs, bool compact, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    LanguagePicker* languagePicker() const { return m_picker; }
    ThemeSwitch* themeSwitch() const { return m_switch; }
    // How many lines the two controls take at the current width.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void showPrefs(const Prefs& prefs);

    PrefsNotifier& m_prefs;
    bool m_compact;
    WrapLayout* m_layout;
    LanguagePicker* m_picker;
    ThemeSwitch* m_switch;
};

} // namespace wb
