#include "ui/controls/accessible_role.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace wb {

namespace {

constexpr char kRoleProperty[] = "wbAccessibleRole";

// The text of the label that names `field` (its buddy), as the toolkit finds it for other fields: among the
// field's siblings.
QString buddyText(const QWidget* field)
{
    const QWidget* parent = field->parentWidget();
    if (!parent)
        return {};
    for (const QObject* o : parent->children()) {
        const auto* label = qobject_cast<const QLabel*>(o);
        if (label && label->buddy() == field)
            return label->text();
    }
    return {};
}

// A drop-down read as the toolkit reads it (its list as its child, opening it as its action), except that its
// name is the field's name and its choice only its value.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            QString name = box()->accessibleName();
            if (name.isEmpty())
                name = buddyText(box());
            // A drop-down nobody named still says what it holds rather than nothing.
            return name.isEmpty() ? choice() : name;
        }
        case QAccessible::Value:
            return choice();
        case QAccessible::Accelerator:
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (box()->isEditable() && box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QString choice() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }
};

// A tab's text as read aloud: without the marks of its mnemonic ("&&" stays one "&").
QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out.append(text.at(i));
    }
    return out;
}

// The key that a mnemonic in `text` binds, as the toolkit announces it ("Alt+O" for "&Open").
QString mnemonicKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + text.at(i + 1);
    }
    return {};
}

// One tab of a tab bar, read as the toolkit reads it (a page tab named by its text, pressed to open it, in the
// states of its bar, so hidden with a hidden bar), except that it is focused only while its bar holds the keyboard
// focus and it is the current tab. (On this platform the toolkit calls the current tab focused wherever the focus
// is, so a screen reader finds two focused objects: the page tab and the field the user is in.)
class TabReading : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabReading(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (QAccessibleInterface* bar = parent())
            s = bar->state();
        s.focused = m_bar->hasFocus() && m_index == m_bar->currentIndex();
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(tab.topLeft()), tab.size());
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            const QString name = m_bar->accessibleTabName(m_index);
            return name.isEmpty() ? withoutMnemonic(m_bar->tabText(m_index)) : name;
        }
        case QAccessible::Description:
            return m_bar->tabToolTip(m_index);
        case QAccessible::Help:
            return m_bar->tabWhatsThis(m_index);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (isValid() && action == pressAction())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return m_index; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

// A tab bar read as the toolkit reads it (a page tab list named by its current tab; its tabs, then its two scroll
// buttons, as its children), its tabs read by TabReading.
class TabBarReading : public QAccessibleWidget
{
public:
    explicit TabBarReading(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarReading() override
    {
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const int current = bar()->currentIndex();
        if (t == QAccessible::Name) {
            const QString name = bar()->accessibleTabName(current);
            return name.isEmpty() ? withoutMnemonic(bar()->tabText(current)) : name;
        }
        if (t == QAccessible::Accelerator)
            return mnemonicKey(bar()->tabText(current));
        return {};
    }

    int childCount() const override { return bar()->count() + 2; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0)
            return nullptr;
        const int count = bar()->count();
        if (index < count) {
            if (const QAccessible::Id id = m_tabs.value(index))
                return QAccessible::accessibleInterface(id);
            auto* tab = new TabReading(bar(), index);
            m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
            return tab;
        }
        if (QToolButton* button = scrollButton(index - count))
            return QAccessible::queryAccessibleInterface(button);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object()) {
            for (int side = 0; side < 2; ++side) {
                if (QToolButton* button = scrollButton(side); button && child->object() == button)
                    return bar()->count() + side;
            }
            return -1;
        }
        // A tab without an object is one of this bar's own readings when the bar is its parent.
        if (child->role() == QAccessible::PageTab && child->parent() == this)
            return static_cast<const TabReading*>(child)->index();
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!bar()->hasFocus() || bar()->currentIndex() < 0)
            return nullptr;
        return child(bar()->currentIndex());
    }

private:
    // The toolkit's own scroll buttons of the bar, left (0) then right (1).
    QToolButton* scrollButton(int side) const
    {
        if (side != 0 && side != 1)
            return nullptr;
        return bar()->findChild<QToolButton*>(side == 0 ? QStringLiteral("ScrollLeftButton")
                                                        : QStringLiteral("ScrollRightButton"),
                                              Qt::FindDirectChildrenOnly);
    }

    mutable QHash<int, QAccessible::Id> m_tabs;
};

// Asked for every class of an object, most derived first, until one factory answers, the ones installed last
// first; it answers only for what it reads differently, so every other widget keeps the toolkit's reading.
QAccessibleInterface* readingFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = object->property(kRoleProperty);
    if (role.isValid())
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (className == QLatin1String("QComboBox"))
        return new NamedComboBox(static_cast<QComboBox*>(widget));
    if (className == QLatin1String("QTabBar"))
        return new TabBarReading(static_cast<QTabBar*>(widget));
    return nullptr;
}

} // namespace

void installAccessibleReadings()
{
    static const bool installed = [] {
        QAccessible::installFactory(readingFactory);
        return true;
    }();
    (void)installed;
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installAccessibleReadings();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

} // namespace wb
