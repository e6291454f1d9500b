#pragma once

#include "models/account.h"
#include "models/documents.h"
#include "ui/kit/page_frame.h"
#include "ui/kit/page_section.h"
#include "ui/kit/dialog_card.h"
#include "ui/kit/inline_message.h"
#include "ui/kit/work_guard.h"

#include <QDate>
#include <QPixmap>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class QAbstractButton;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AppScope;
class DocumentRowColumn;

// The name the print dialog offers for a billing document: "act" when its data says the kind "act", else
// "invoice", then "-", the number and ".pdf" (act-12.pdf). Path separators and control characters of the
// server's number become "_", so the name can never lead out of the folder a file is saved in.
QString documentPrintName(const BillingDocument& document);

// The question shown when a document cannot be issued yet: which requisites of the user's profile and of the
// client are missing, and the one way to fill them in. Answers "profile", "employer" or nothing (cancelled).
class MissingRequisitesDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kWidth = 400;

    MissingRequisitesDialog(QStringList missingUser, QStringList missingEmployer, QString employerName,
                            QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* fillButton() const { return m_fill; }

private:
    void retranslate();

    QStringList m_user;
    QStringList m_employer;
    QString m_employerName;
    QList<QLabel*> m_userLines;
    QList<QLabel*> m_employerLines;
    QLabel* m_userTitle = nullptr;
    QLabel* m_employerTitle = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_fill;
};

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
    bool clientsLoaded() const { return m_clients.has_value(); }
    bool documentsLoaded() const { return m_documents.has_value(); }
    const std::vector<BillingDocument>& documents() const;
    const QString& errorMessage() const { return m_error; }
    const QString& kind() const { return m_kind; }
    const QString& format() const { return m_format; }
    std::optional<std::int64_t> clientId() const { return m_clientId; }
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
    struct Client
    {
        std::int64_t id = 0;
        QString name;
        ServerEmployer object;
    };

    QCoro::Task<bool> _ensureRequisites(DocumentRequirements requirements);
    // The first loaded client with the chosen id.
    std::optional<Client> _employer() const;
    QString clientName(const BillingDocument& document) const;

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
    void rebuildClients();
    void rebuildList();
    QWidget* documentRow(const BillingDocument& document, size_t index);

    AppScope& m_scope;
    LatestWork m_loads{this};
    bool m_started = false;

    std::optional<std::vector<Client>> m_clients;
    std::optional<std::vector<BillingDocument>> m_documents;
    QString m_error;
    QString m_kind = QStringLiteral("act");
    QString m_format = QStringLiteral("ru");
    std::optional<std::int64_t> m_clientId;
    QString m_currency = QStringLiteral("RUB");
    bool m_includePaid = false;
    QDate m_from;
    QDate m_to;
    bool m_busy = false;

    InlineMessage* m_errorLabel;
    QWidget* m_progressRow;
    QProgressBar* m_progress;
    PageSection* m_newSection;
    QLabel* m_noClients;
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
