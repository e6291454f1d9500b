#pragma once

#include "models/account.h"
#include "models/documents.h"
#include "ui/kit/page_frame.h"
#include "ui/kit/page_section.h"
#include "ui/kit/inline_message.h"
#include "ui/kit/work_guard.h"

#include <QDate>
#include <QPixmap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace wb {

class AppScope;
class DocumentRowColumn;

// The name the print dialog offers for a billing document: "act" when its data says the kind "act", else
// "invoice", then "-", the number and ".pdf" (act-12.pdf). Path separators and control characters of the
// server's number become "_", so the name can never lead out of the folder a file is saved in.
QString documentPrintName(const BillingDocument& document);

// The screen of the user's billing documents ("/documents"): a form that asks the server for a new act or
// invoice of one client over a period and prints it at once, and the list of every document the server keeps,
// each with printing and deletion. Everything shown is the server's; nothing is stored on the machine.
class DocumentsPage : public PageFrame
{
    Q_OBJECT

public:
    explicit DocumentsPage(AppScope& scope, QWidget* parent = nullptr);

    // The first and the last day the date pickers offer, from the current moment of wb::Clock.
    static QDate firstPickableDay();
    static QDate lastPickableDay();

    // The state, for tests and the snapshot tool.
    bool employersLoaded() const { return m_employers.has_value(); }
    bool documentsLoaded() const { return m_documents.has_value(); }
    const std::vector<BillingDocument>& documents() const;
    const QString& errorMessage() const { return m_error; }
    const QString& kind() const { return m_kind; }
    const QString& format() const { return m_format; }
    std::optional<std::int64_t> employerId() const { return m_employerId; }
    const QString& currency() const { return m_currency; }
    bool includePaid() const { return m_includePaid; }
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    bool busy() const { return m_busy; }

    QCoro::Task<> load();
    QCoro::Task<> createDocument();
    QCoro::Task<> pickDate(bool start);
    QCoro::Task<> editEmployer();
    QCoro::Task<> printDocument(BillingDocument document);
    QCoro::Task<> removeDocument(BillingDocument document);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // An employer the server lists, under the id documents are asked for by.
    struct Employer
    {
        std::int64_t id = 0;
        QString name;
        ServerEmployer object;
    };

    QCoro::Task<bool> ensureRequisites(DocumentRequirements requirements);
    // The first loaded employer with the chosen id.
    std::optional<Employer> selectedEmployer() const;
    QString employerName(const BillingDocument& document) const;

    // The screen's parts, built once in this order.
    void addStatusRows();
    void addNewDocumentSection();
    QWidget* kindAndFormatSelectors(QWidget* form);
    QWidget* employerPicker(QWidget* form);
    QWidget* periodPicker(QWidget* form);
    QWidget* includePaidChoice(QWidget* form);
    void addListSection();
    void connectForm();

    void setFormat(const QString& format);
    void setBusy(bool busy);
    void refresh();
    void refreshForm();
    void rebuildEmployers();
    void rebuildList();
    QWidget* documentRow(const BillingDocument& document, size_t index);

    AppScope& m_scope;
    LatestWork m_loads{this};
    bool m_started = false;

    std::optional<std::vector<Employer>> m_employers;
    std::optional<std::vector<BillingDocument>> m_documents;
    QString m_error;
    QString m_kind = QStringLiteral("act");
    QString m_format = QStringLiteral("ru");
    std::optional<std::int64_t> m_employerId;
    QString m_currency = QStringLiteral("RUB");
    bool m_includePaid = false;
    QDate m_from;
    QDate m_to;
    bool m_busy = false;

    InlineMessage* m_errorLabel;
    QWidget* m_progressRow;
    QProgressBar* m_progress;
    PageSection* m_newSection;
    QLabel* m_noEmployers;
    QWidget* m_form;
    QPushButton* m_kindAct;
    QPushButton* m_kindInvoice;
    QPushButton* m_formatRu;
    QPushButton* m_formatIntl;
    QLabel* m_employerLabel;
    QComboBox* m_employerBox;
    QPushButton* m_requisites;
    QPushButton* m_fromButton;
    QPushButton* m_toButton;
    QComboBox* m_currencyBox;
    QLabel* m_includePaidLabel;
    QAbstractButton* m_includePaidSwitch;
    QLabel* m_ruNote;
    QPushButton* m_create;
    PageSection* m_listSection;
    QLabel* m_emptyList;
    DocumentRowColumn* m_list;
    // The kinds' badges in the current theme, drawn when the list is made.
    QPixmap m_actBadge;
    QPixmap m_invoiceBadge;
};

} // namespace wb
