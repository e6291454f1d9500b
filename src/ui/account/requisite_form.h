#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace wb {

// The legal statuses of the status choice, in their order, with the requisite fields each one asks for.
const std::vector<std::pair<QString, QStringList>>& requisiteFieldsByStatus();
// Fields that take digits only; a hint to the input method, any text is accepted.
bool isNumericRequisiteField(const QString& key);
// The keys a profile save sends for a status: its fields (none for no or an unknown status), then "phone" and
// "email".
QStringList requisiteKeysFor(const std::optional<QString>& legalStatus);

// One requisite's label above its field, in a row of their own. The row is made hidden and without a parent:
// the form places it and shows it while its status asks for the key.
struct RequisiteRow
{
    QWidget* row = nullptr;
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
};
RequisiteRow makeRequisiteRow(const QString& key);

} // namespace wb
