/*
 * Decides which requisite fields a profile form shows for each legal status and builds one
 * labelled, hidden input row per field key. requisiteKeysFor looks the status up in the fixed
 * table from requisiteFieldsByStatus and always appends the contact keys. makeRequisiteRow takes
 * one such key and names its widgets after it, so a form can find them by object name.
 */
#include "ui/account/requisite_form.h"

#include "ui/controls/whole_text.h"
#include "ui/kit/format.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace wb {

const std::vector<std::pair<QString, QStringList>>& requisiteFieldsByStatus()
{
    // Built once on first call and shared by every caller; the statuses are distinct, so each key
    // appears in one entry only.
    static const std::vector<std::pair<QString, QStringList>> table = {
        {QStringLiteral("self_employed"),
         {QStringLiteral("inn"), QStringLiteral("bank_name"), QStringLiteral("bik"), QStringLiteral("account"),
          QStringLiteral("corr_account")}},
        {QStringLiteral("ip"),
         {QStringLiteral("inn"), QStringLiteral("ogrn"), QStringLiteral("address"), QStringLiteral("bank_name"),
          QStringLiteral("bik"), QStringLiteral("account"), QStringLiteral("corr_account")}},
        {QStringLiteral("ooo"),
         {QStringLiteral("company_name"), QStringLiteral("inn"), QStringLiteral("kpp"), QStringLiteral("ogrn"),
          QStringLiteral("address"), QStringLiteral("director"), QStringLiteral("bank_name"), QStringLiteral("bik"),
          QStringLiteral("account"), QStringLiteral("corr_account")}},
        {QStringLiteral("foreign"),
         {QStringLiteral("address"), QStringLiteral("country"), QStringLiteral("bank_name"), QStringLiteral("account"),
          QStringLiteral("iban"), QStringLiteral("swift")}},
    };
    return table;
}

bool isNumericRequisiteField(const QString& key)
{
    static const QStringList numeric = {QStringLiteral("inn"),     QStringLiteral("kpp"),
                                        QStringLiteral("ogrn"),    QStringLiteral("bik"),
                                        QStringLiteral("account"), QStringLiteral("corr_account")};
    return numeric.contains(key);
}

QStringList requisiteKeysFor(const std::optional<QString>& legalStatus)
{
    QStringList keys;
    if (legalStatus) {
        for (const auto& [status, fields] : requisiteFieldsByStatus()) {
            // There is no break, so a later entry would win; with distinct statuses at most one
            // matches. For "ip", keys gets its seven fields, then phone and email make nine; for
            // an unknown status only those two remain.
            if (status == *legalStatus)
                keys = fields;
        }
    }
    keys << QStringLiteral("phone") << QStringLiteral("email");
    return keys;
}

RequisiteRow makeRequisiteRow(const QString& key)
{
    RequisiteRow row;
    // The row has no parent; the layout, label and edit are its children and go with it.
    row.row = new QWidget;
    auto* col = new QVBoxLayout(row.row);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    row.label = new QLabel(row.row);
    // For key "inn" this gives "requisiteLabel_inn" and, below, "requisite_inn".
    row.label->setObjectName(QStringLiteral("requisiteLabel_") + key);
    row.label->setFont(wbFont(13, QFont::DemiBold));
    row.label->setText(requisiteLabel(key));
    // The muted colour is read from the theme once, when the row is made.
    row.label->setStyleSheet(QStringLiteral("color: %1;").arg(wb().textMuted.name()));
    row.edit = new QLineEdit(row.row);
    holdWholeText(row.edit);
    row.edit->setObjectName(QStringLiteral("requisite_") + key);
    if (isNumericRequisiteField(key))
        row.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    row.label->setBuddy(row.edit);
    col->addWidget(row.label);
    col->addWidget(row.edit);
    row.row->hide();
    return row;
}

} // namespace wb
