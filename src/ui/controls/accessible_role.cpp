#include "ui/controls/accessible_role.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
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
