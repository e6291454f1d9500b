#include "ui/documents/documents_page.h"

#include "ui/kit/error_text.h"
#include "ui/kit/page_section.h"

#include "data/account_api.h"
#include "data/documents_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "models/errors.h"
#include "platform/async.h"
#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/documents/document_pdf.h"
#include "ui/documents/document_print.h"
#include "ui/settings/employer_requisites_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/date_pick_dialog.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/server_call.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include "ui/controls/segmented.h"
#include "ui/controls/toggle_switch.h"
#include "ui/controls/wheel_guard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wb {

namespace {

QString language()
{
    return L10nContext::instance().language();
}

// The page's form sits in one column; each control row is a plain box.
QHBoxLayout* rowOf(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

// Waits for an object to be destroyed. The wait resumes from the event loop, never from inside the
// destruction itself, and a watched object that is already gone ends it at once.
QCoro::Task<> destroyedOf(QPointer<QObject> object)
{
    if (!object)
        co_return;
    QPromise<void> gone;
    QFuture<void> closed = gone.future();
    gone.start();
    QObject context;
    QObject::connect(object.data(), &QObject::destroyed, &context, [&gone] { gone.finish(); });
    co_await closed;
}

// The kind's icon on its round badge.
QPixmap kindBadge(QStringView iconName, qreal ratio)
{
    const WbColors& c = wb();
    QPixmap badge(QSize(36, 36) * ratio);
    badge.setDevicePixelRatio(ratio);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accentBg);
    p.drawEllipse(QRectF(0, 0, 36, 36));
    // Centred as a label centres it: an icon that is not square comes out smaller than asked on one side.
    const QPixmap icon = tintedIcon(iconName, c.accentText).pixmap(QSize(18, 18), ratio);
    p.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, icon.deviceIndependentSize().toSize(),
                                     QRect(0, 0, 36, 36))
                     .topLeft(),
                 icon);
    return badge;
}

// A row's text as its label shows it: cut as every list cuts a server's text, and with a place to break inside
// any word longer than a line can hold. A label's narrowest width is its longest word's, so one word of hundreds
// of letters (a client named without spaces) would widen the row, the list and the page past the window.
QString rowText(const QString& text)
{
    return wrappableText(text);
}

void textColour(QWidget* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A wrapping label that measures its text once. QLabel lays a wrapped text out several times over for its size
// hints, and again for every width a layout asks about; most rows' texts fit on one line, and a text that fits
// at some width is one line high at every greater one.
class WrappedLabel : public QLabel
{
public:
    explicit WrappedLabel(QWidget* parent) : QLabel(parent) { setWordWrap(true); }

    QSize sizeHint() const override
    {
        const Measure& m = measure();
        const int width = std::min(m.natural, fontMetrics().averageCharWidth() * 80);
        return {width + m.margins.width(), heightForWidth(width + m.margins.width())};
    }

    QSize minimumSizeHint() const override
    {
        const Measure& m = measure();
        return {m.longestWord + m.margins.width(), m.oneLine};
    }

    int heightForWidth(int width) const override
    {
        const Measure& m = measure();
        if (width - m.margins.width() >= m.natural)
            return m.oneLine;
        for (const auto& [known, height] : m_heights) {
            if (known == width)
                return height;
        }
        const int height = QLabel::heightForWidth(width);
        if (m_heights.size() >= 8)
            m_heights.clear();
        m_heights.emplace_back(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // A new font or style measures the text differently.
        m_measured.reset();
        m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    struct Measure
    {
        QString text;
        int natural = 0;
        int longestWord = 0;
        // The whole height of the text on one line: a line with characters of a fallback font (Japanese beside
        // Latin, say) is taller than the label's own font tells.
        int oneLine = 0;
        QSize margins;
    };

    const Measure& measure() const
    {
        if (!m_measured || m_measured->text != text()) {
            m_heights.clear();
            const QFontMetrics fm = fontMetrics();
            Measure m;
            m.text = text();
            m.natural = fm.horizontalAdvance(m.text);
            // A zero width space is a place to break too (see rowText).
            const QStringView all(m.text);
            qsizetype start = 0;
            for (qsizetype i = 0; i <= all.size(); ++i) {
                if (i < all.size() && all[i] != u' ' && all[i] != QChar(0x200B))
                    continue;
                if (i > start)
                    m.longestWord =
                        std::max(m.longestWord, fm.horizontalAdvance(all.sliced(start, i - start).toString()));
                start = i + 1;
            }
            m.oneLine = QLabel::heightForWidth(QWIDGETSIZE_MAX);
            const QMargins edge = contentsMargins();
            const int indentation = 2 * margin();
            m.margins = QSize(edge.left() + edge.right() + indentation, edge.top() + edge.bottom() + indentation);
            m_measured = std::move(m);
        }
        return *m_measured;
    }

    mutable std::optional<Measure> m_measured;
    mutable std::vector<std::pair<int, int>> m_heights;
};

} // namespace

// ----- the list's rows --------------------------------------------------------------------------------------

// A column of rows of which only those in and near the scrolling view exist as widgets, so that a list of
// thousands costs what the few rows in sight cost, and its memory goes with the rows that scroll away. Each row
// is measured when it is made, at the column's width; a row not made yet is taken to be as high as the last one
// measured, which is exact for every row whose texts fit on one line.
class DocumentRowColumn : public QWidget
{
public:
    using Make = std::function<QWidget*(size_t index)>;

    explicit DocumentRowColumn(QWidget* parent = nullptr) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Drops every row and takes the new ones; `before` is the control that Tab reaches just before the first row.
    void reset(size_t count, Make make, QWidget* before)
    {
        for (QWidget* row : m_rows) {
            if (row) {
                row->hide();
                row->deleteLater();
            }
        }
        m_rows.assign(count, nullptr);
        m_heights.assign(count, 0);
        m_make = std::move(make);
        m_before = before;
        m_measuredWidth = -1;
        m_guess = 0;
        m_minimumWidth = 0;
        m_hintWidth = 0;
        relayTops();
        place();
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_total; }
    QSize sizeHint() const override { return {m_hintWidth, m_total}; }
    QSize minimumSizeHint() const override { return {m_minimumWidth, m_total}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Rows made beyond each end of the view: the next control Tab goes to exists before it is reached, and the
    // scrolling area brings a control that takes the focus into view, which makes the rows beyond it in turn.
    static constexpr size_t kSpare = 2;
    static constexpr int kFirstGuess = 52;

    // The scrolling area the column lies in, found once it has one.
    void watchView()
    {
        if (m_view)
            return;
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up)) {
                m_view = scroll->viewport();
                m_view->installEventFilter(this);
                connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
                return;
            }
        }
    }

    int guess() const { return m_guess > 0 ? m_guess : kFirstGuess; }

    void relayTops()
    {
        m_tops.resize(m_heights.size() + 1);
        int y = 0;
        for (size_t i = 0; i < m_heights.size(); ++i) {
            m_tops[i] = y;
            y += m_heights[i] > 0 ? m_heights[i] : guess();
        }
        m_tops[m_heights.size()] = y;
        m_total = y;
    }

    // The first row whose bottom lies below `y`.
    size_t rowAtY(int y) const
    {
        const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
        return after == m_tops.begin() ? 0 : static_cast<size_t>(after - m_tops.begin() - 1);
    }

    int measure(QWidget* row) const
    {
        row->ensurePolished();
        const int h = row->hasHeightForWidth() ? row->heightForWidth(width()) : row->sizeHint().height();
        // A box of rows would never give a row less than its layout's least height either.
        return std::max({1, h, row->minimumSizeHint().height()});
    }

    void place()
    {
        if (m_placing || m_rows.empty() || !isVisible())
            return;
        const QScopedValueRollback<bool> placing(m_placing, true);
        watchView();
        const int before = m_total;
        if (m_measuredWidth != width()) {
            // Texts wrap differently at another width: every row made is measured again, the others forgotten.
            m_measuredWidth = width();
            m_guess = 0;
            for (size_t i = 0; i < m_rows.size(); ++i) {
                m_heights[i] = m_rows[i] ? measure(m_rows[i]) : 0;
                if (m_guess <= 0 && m_heights[i] > 0)
                    m_guess = m_heights[i];
            }
            relayTops();
        }
        QWidget* focus = QApplication::focusWidget();
        bool widthsChanged = false;
        size_t first = 0;
        size_t last = 0;
        // Measuring the rows made moves the ones below; a few rounds settle it.
        for (int round = 0; round < 4; ++round) {
            QWidget* view = m_view ? m_view.data() : window();
            const QRect seen(mapFrom(view, QPoint(0, 0)), view->size());
            const int top = std::max(0, seen.top());
            const int bottom = std::min(m_total - 1, seen.bottom());
            if (bottom < top) {
                first = 1;
                last = 0;
            } else {
                first = rowAtY(top);
                last = rowAtY(bottom);
                first = first > kSpare ? first - kSpare : 0;
                last = std::min(m_rows.size() - 1, last + kSpare);
            }
            bool moved = false;
            for (size_t i = first; i <= last && first <= last; ++i) {
                if (m_rows[i])
                    continue;
                m_rows[i] = m_make(i);
                m_rows[i]->ensurePolished();
                // The column is as wide as the widest row made asks, as a box of all the rows would be.
                const int hintWidth = std::max(m_hintWidth, m_rows[i]->sizeHint().width());
                const int minimumWidth = std::max(m_minimumWidth, m_rows[i]->minimumSizeHint().width());
                if (hintWidth != m_hintWidth || minimumWidth != m_minimumWidth) {
                    m_hintWidth = hintWidth;
                    m_minimumWidth = minimumWidth;
                    widthsChanged = true;
                }
                const int h = measure(m_rows[i]);
                // The first row measured sets the height of every row not made yet.
                if (h != (m_heights[i] > 0 ? m_heights[i] : guess()) || m_guess <= 0)
                    moved = true;
                if (m_guess <= 0)
                    m_guess = h;
                m_heights[i] = h;
            }
            if (moved)
                relayTops();
            if (!moved)
                break;
        }
        for (size_t i = 0; i < m_rows.size(); ++i) {
            QWidget* row = m_rows[i];
            if (!row)
                continue;
            const bool wanted = first <= last && i >= first && i <= last;
            if (!wanted && !(focus && row->isAncestorOf(focus))) {
                row->hide();
                row->deleteLater();
                m_rows[i] = nullptr;
                continue;
            }
            row->setGeometry(0, m_tops[i], width(), m_heights[i]);
            row->show();
        }
        chainTabOrder();
        if (m_total != before || widthsChanged)
            updateGeometry();
    }

    // Rows made late would come last in the window's Tab order; they go after the control before the list, in
    // their order.
    void chainTabOrder()
    {
        QWidget* previous = m_before;
        for (QWidget* row : m_rows) {
            if (!row)
                continue;
            for (QWidget* control : row->findChildren<QWidget*>()) {
                if (!(control->focusPolicy() & Qt::TabFocus))
                    continue;
                if (previous)
                    QWidget::setTabOrder(previous, control);
                previous = control;
            }
        }
    }

    Make m_make;
    std::vector<QWidget*> m_rows;
    std::vector<int> m_heights;
    std::vector<int> m_tops{0};
    int m_total = 0;
    int m_guess = 0;
    int m_measuredWidth = -1;
    int m_minimumWidth = 0;
    int m_hintWidth = 0;
    bool m_placing = false;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_view;
};

// ----- document facts ---------------------------------------------------------------------------------------

QString documentPrintName(const BillingDocument& document)
{
    const bool act = document.dataKind == QLatin1String("act");
    QString number = document.number;
    for (QChar& ch : number) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            ch = QLatin1Char('_');
    }
    return (act ? QStringLiteral("act") : QStringLiteral("invoice")) + QLatin1Char('-') + number +
           QStringLiteral(".pdf");
}

// ----- MissingRequisitesDialog ------------------------------------------------------------------------------

MissingRequisitesDialog::MissingRequisitesDialog(QStringList missingUser, QStringList missingEmployer,
                                                 QString employerName, QWidget* parent)
    : DialogCard(WbText([] { return t(QStringLiteral("docs.missingTitle")); }), kWidth, parent),
      m_user(std::move(missingUser)), m_employer(std::move(missingEmployer)), m_employerName(std::move(employerName))
{
    setObjectName(QStringLiteral("missingRequisitesDialog"));
    body()->setSpacing(4);
    auto addGroup = [this](const char* titleName, const QStringList& keys, QList<QLabel*>& lines) {
        auto* title = new QLabel(bodyWidget());
        title->setObjectName(QString::fromLatin1(titleName));
        title->setWordWrap(true);
        title->setFont(wbFont(14, QFont::Bold));
        body()->addWidget(title);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            auto* line = new QLabel(bodyWidget());
            line->setObjectName(QStringLiteral("missingLine"));
            line->setWordWrap(true);
            line->setFont(wbFont(14));
            body()->addWidget(line);
            lines << line;
        }
        return title;
    };
    if (!m_user.isEmpty()) {
        m_userTitle = addGroup("missingUserTitle", m_user, m_userLines);
        body()->addSpacing(8);
    }
    if (!m_employer.isEmpty())
        m_employerTitle = addGroup("missingEmployerTitle", m_employer, m_employerLines);

    m_cancel = addAction(WbText([] { return t(QStringLiteral("common.cancel")); }), ActionKind::text,
                         QStringLiteral("missingCancel"));
    // The profile comes first: with both groups missing, the client's requisites are filled after it.
    const bool profile = !m_user.isEmpty();
    m_fill = profile ? addAction(WbText([] { return t(QStringLiteral("docs.fillProfile")); }), ActionKind::filled,
                                 QStringLiteral("missingFillProfile"))
                     : addAction(WbText([] { return t(QStringLiteral("docs.fillEmployer")); }), ActionKind::filled,
                                 QStringLiteral("missingFillEmployer"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_fill, &QPushButton::clicked, this,
            [this, profile] { finish(profile ? QStringLiteral("profile") : QStringLiteral("employer")); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
}

void MissingRequisitesDialog::retranslate()
{
    const QString colour = QStringLiteral("color: %1;").arg(wb().text.name());
    if (m_userTitle) {
        m_userTitle->setText(t(QStringLiteral("docs.missingUser")));
        m_userTitle->setStyleSheet(colour);
    }
    if (m_employerTitle) {
        m_employerTitle->setText(t(QStringLiteral("docs.missingEmployer"), {{QStringLiteral("name"), m_employerName}}));
        m_employerTitle->setStyleSheet(colour);
    }
    for (qsizetype i = 0; i < m_userLines.size(); ++i) {
        m_userLines[i]->setText(QStringLiteral("• ") + requisiteLabel(m_user.at(i)));
        m_userLines[i]->setStyleSheet(colour);
    }
    for (qsizetype i = 0; i < m_employerLines.size(); ++i) {
        m_employerLines[i]->setText(QStringLiteral("• ") + requisiteLabel(m_employer.at(i)));
        m_employerLines[i]->setStyleSheet(colour);
    }
}

// ----- DocumentsPage ----------------------------------------------------------------------------------------

DocumentsPage::DocumentsPage(AppScope& scope, QWidget* parent)
    : PageFrame(PageFrame::titled(QStringLiteral("account"), WbText([] { return t(QStringLiteral("nav.documents")); })),
                parent),
      m_scope(scope)
{
    setObjectName(QStringLiteral("documentsPage"));
    setAutoFillBackground(true);

    // The period starts as the whole previous month of the day the screen opens.
    const QDate today = Clock::now().toDateTime().toLocalTime().date();
    const QDate firstOfMonth(today.year(), today.month(), 1);
    m_to = firstOfMonth.addDays(-1);
    m_from = QDate(m_to.year(), m_to.month(), 1);

    addStatusRows();
    addNewDocumentSection();
    addListSection();
    connectForm();

    followThemeAndLanguage(this, [this] {
        refresh();
        rebuildList();
    });
    refresh();
    rebuildList();
}

void DocumentsPage::addStatusRows()
{
    m_errorLabel = new InlineMessage(QStringLiteral("docsError"), InlineMessage::Tone::plain);
    m_errorLabel->setContentsMargins(0, 0, 0, 16);
    addChild(m_errorLabel);

    m_progressRow = new QWidget;
    auto* progressBox = new QVBoxLayout(m_progressRow);
    progressBox->setContentsMargins(0, 48, 0, 48);
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setObjectName(QStringLiteral("docsProgress"));
    m_progress->setRange(0, 0);
    m_progress->setFixedWidth(160);
    progressBox->addWidget(m_progress, 0, Qt::AlignCenter);
    addChild(m_progressRow);
}

void DocumentsPage::addNewDocumentSection()
{
    m_noClients = new QLabel;
    m_noClients->setObjectName(QStringLiteral("docsNoClients"));
    m_noClients->setWordWrap(true);

    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("docsForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    form->addWidget(kindAndFormatSelectors(m_form));
    form->addWidget(employerPicker(m_form));
    form->addWidget(periodPicker(m_form));
    form->addWidget(includePaidChoice(m_form));

    m_ruNote = new QLabel(m_form);
    m_ruNote->setObjectName(QStringLiteral("docRuNote"));
    m_ruNote->setWordWrap(true);
    form->addWidget(m_ruNote);

    m_create = new QPushButton(m_form);
    m_create->setObjectName(QStringLiteral("docCreate"));
    m_create->setProperty("kind", QStringLiteral("filled"));
    m_create->setAutoDefault(false);
    m_create->setCursor(Qt::PointingHandCursor);
    form->addWidget(m_create, 0, Qt::AlignLeft);

    m_newSection = new PageSection(WbText([] { return t(QStringLiteral("docs.new")); }), std::nullopt, nullptr,
                                   {m_noClients, m_form});
    m_newSection->setObjectName(QStringLiteral("docsNewSection"));
    addChild(m_newSection);
}

QWidget* DocumentsPage::kindAndFormatSelectors(QWidget* form)
{
    auto* selectors = new QWidget(form);
    auto* selectorRow = rowOf(selectors);
    selectorRow->setSpacing(12);
    m_kindAct = segment("docKindAct", nullptr);
    m_kindInvoice = segment("docKindInvoice", nullptr);
    m_formatRu = segment("docFormatRu", nullptr);
    m_formatIntl = segment("docFormatIntl", nullptr);
    selectorRow->addWidget(segmentedPair(m_kindAct, m_kindInvoice));
    selectorRow->addWidget(segmentedPair(m_formatRu, m_formatIntl));
    selectorRow->addStretch(1);
    return selectors;
}

QWidget* DocumentsPage::employerPicker(QWidget* form)
{
    auto* employerColumn = new QWidget(form);
    auto* employerBox = new QVBoxLayout(employerColumn);
    employerBox->setContentsMargins(0, 0, 0, 0);
    employerBox->setSpacing(6);
    m_employerLabel = new QLabel(employerColumn);
    m_employerLabel->setObjectName(QStringLiteral("docEmployerLabel"));
    employerBox->addWidget(m_employerLabel);
    auto* employerRowWidget = new QWidget(employerColumn);
    auto* employerRow = rowOf(employerRowWidget);
    m_employerBox = new QComboBox(employerRowWidget);
    keepWheelForFocused(m_employerBox);
    m_employerBox->setObjectName(QStringLiteral("docEmployer"));
    m_employerBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_employerBox->setMinimumContentsLength(12);
    m_requisites = new QPushButton(employerRowWidget);
    m_requisites->setObjectName(QStringLiteral("docEmployerRequisites"));
    m_requisites->setProperty("kind", QStringLiteral("text"));
    m_requisites->setAutoDefault(false);
    m_requisites->setCursor(Qt::PointingHandCursor);
    employerRow->addWidget(m_employerBox, 1);
    employerRow->addWidget(m_requisites);
    employerBox->addWidget(employerRowWidget);
    return employerColumn;
}

QWidget* DocumentsPage::periodPicker(QWidget* form)
{
    auto* period = new QWidget(form);
    auto* periodRow = rowOf(period);
    m_fromButton = new QPushButton(period);
    m_fromButton->setObjectName(QStringLiteral("docFrom"));
    m_toButton = new QPushButton(period);
    m_toButton->setObjectName(QStringLiteral("docTo"));
    for (QPushButton* button : {m_fromButton, m_toButton}) {
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto* dash = new QLabel(QStringLiteral("—"), period);
    dash->setObjectName(QStringLiteral("docPeriodDash"));
    m_currencyBox = new QComboBox(period);
    keepWheelForFocused(m_currencyBox);
    m_currencyBox->setObjectName(QStringLiteral("docCurrency"));
    for (const char* code : {"RUB", "USD", "EUR"})
        m_currencyBox->addItem(QString::fromLatin1(code), QString::fromLatin1(code));
    periodRow->addWidget(m_fromButton);
    periodRow->addWidget(dash);
    periodRow->addWidget(m_toButton);
    periodRow->addSpacing(4);
    periodRow->addWidget(m_currencyBox);
    periodRow->addStretch(1);
    return period;
}

QWidget* DocumentsPage::includePaidChoice(QWidget* form)
{
    auto* paidRowWidget = new QWidget(form);
    auto* paidRow = rowOf(paidRowWidget);
    m_includePaidLabel = new QLabel(paidRowWidget);
    m_includePaidLabel->setObjectName(QStringLiteral("docIncludePaidLabel"));
    m_includePaidLabel->setWordWrap(true);
    m_includePaidSwitch = new ToggleSwitch(paidRowWidget);
    m_includePaidSwitch->setObjectName(QStringLiteral("docIncludePaid"));
    // The text beside the switch is its name.
    m_includePaidLabel->setBuddy(m_includePaidSwitch);
    paidRow->addWidget(m_includePaidLabel, 1);
    paidRow->addWidget(m_includePaidSwitch);
    return paidRowWidget;
}

void DocumentsPage::addListSection()
{
    m_emptyList = new QLabel;
    m_emptyList->setObjectName(QStringLiteral("docsEmpty"));
    m_emptyList->setWordWrap(true);
    m_list = new DocumentRowColumn;
    m_list->setObjectName(QStringLiteral("docsList"));
    m_listSection = new PageSection(WbText([] { return t(QStringLiteral("docs.list")); }), std::nullopt, nullptr,
                                    {m_emptyList, m_list});
    m_listSection->setObjectName(QStringLiteral("docsListSection"));
    addChild(m_listSection);
}

void DocumentsPage::connectForm()
{
    connect(m_kindAct, &QPushButton::clicked, this, [this] {
        m_kind = QStringLiteral("act");
        refreshForm();
    });
    connect(m_kindInvoice, &QPushButton::clicked, this, [this] {
        m_kind = QStringLiteral("invoice");
        refreshForm();
    });
    connect(m_formatRu, &QPushButton::clicked, this, [this] { setFormat(QStringLiteral("ru")); });
    connect(m_formatIntl, &QPushButton::clicked, this, [this] { setFormat(QStringLiteral("intl")); });
    connect(m_employerBox, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_employerBox->itemData(index);
        if (id.isValid())
            m_clientId = id.toLongLong();
    });
    connect(m_currencyBox, &QComboBox::activated, this, [this](int index) {
        m_currency = m_currencyBox->itemData(index).toString();
        refreshForm();
    });
    connect(m_includePaidSwitch, &QAbstractButton::toggled, this, [this](bool on) { m_includePaid = on; });
    connect(m_requisites, &QPushButton::clicked, this, [this] { detach(editEmployer()); });
    connect(m_fromButton, &QPushButton::clicked, this, [this] { detach(pickDate(true)); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { detach(pickDate(false)); });
    connect(m_create, &QPushButton::clicked, this, [this] { detach(createDocument()); });
}

QDate DocumentsPage::firstPickableDay()
{
    return {2020, 1, 1};
}

QDate DocumentsPage::lastPickableDay()
{
    return Clock::now().toDateTime().toLocalTime().addDays(366).date();
}

const std::vector<BillingDocument>& DocumentsPage::documents() const
{
    static const std::vector<BillingDocument> none;
    return m_documents ? *m_documents : none;
}

void DocumentsPage::showEvent(QShowEvent* event)
{
    PageFrame::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    detach(load());
}

// ----- loading ----------------------------------------------------------------------------------------------

QCoro::Task<> DocumentsPage::load()
{
    WorkGuard guard = m_loads.begin();
    auto loading = serverCall([&]() -> QCoro::Task<> {
        auto askingClients = m_scope.accountApi().employers();
        const std::vector<ServerEmployer> clients = co_await std::move(askingClients);
        if (!guard)
            co_return;
        auto askingDocuments = m_scope.documentsApi().documents();
        std::vector<BillingDocument> documents = co_await std::move(askingDocuments);
        if (!guard)
            co_return;
        std::vector<Client> loaded;
        for (const ServerEmployer& client : clients) {
            if (!client.wellFormed)
                throw TypeError("a client without an integer id or a text name");
            loaded.push_back({*client.id, client.name, client});
        }
        m_clients = std::move(loaded);
        m_documents = std::move(documents);
        m_error.clear();
        if (!m_clientId && !m_clients->empty())
            m_clientId = m_clients->front().id;
        rebuildClients();
        // The sections are shown before the rows go in: showing a section over a full list would lay every row
        // out again, once for each control whose visibility changes.
        refresh();
        rebuildList();
    });
    const CallResult<void> loaded = co_await std::move(loading);
    if (!loaded && guard) {
        m_error = errorText(loaded.failure());
        refresh();
    }
}

// ----- the form ---------------------------------------------------------------------------------------------

void DocumentsPage::setFormat(const QString& format)
{
    m_format = format;
    if (m_format == QLatin1String("intl") && m_currency == QLatin1String("RUB"))
        m_currency = QStringLiteral("USD");
    if (m_format == QLatin1String("ru"))
        m_currency = QStringLiteral("RUB");
    refreshForm();
}

void DocumentsPage::setBusy(bool busy)
{
    m_busy = busy;
    refreshForm();
}

QCoro::Task<> DocumentsPage::pickDate(bool start)
{
    WorkGuard guard(this);
    auto picking = DatePickDialog::pick([](QDate selected) { return dayText(selected, language()); },
                                        start ? m_from : m_to, firstPickableDay(), lastPickableDay());
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!guard || !picked)
        co_return;
    const QDate day = *picked;
    if (start) {
        m_from = day;
        if (m_to < day)
            m_to = day;
    } else {
        m_to = day;
        if (m_from > day)
            m_from = day;
    }
    refreshForm();
}

std::optional<DocumentsPage::Client> DocumentsPage::_employer() const
{
    if (!m_clients || !m_clientId)
        return std::nullopt;
    for (const Client& client : *m_clients) {
        if (client.id == *m_clientId)
            return client;
    }
    return std::nullopt;
}

QCoro::Task<> DocumentsPage::editEmployer()
{
    const std::optional<Client> employer = _employer();
    if (!employer)
        co_return;
    WorkGuard guard(this);
    auto editing = EmployerRequisitesDialog::open(m_scope, employer->object);
    const std::optional<ServerEmployer> updated = co_await std::move(editing);
    if (updated && guard) {
        auto loading = load();
        co_await std::move(loading);
    }
}

// ----- creating ---------------------------------------------------------------------------------------------

QCoro::Task<> DocumentsPage::createDocument()
{
    if (!m_clientId || m_busy)
        co_return;
    WorkGuard guard(this);
    setBusy(true);
    // The request is the one the form showed when the user pressed the button, whatever changes meanwhile.
    DocumentsApi::NewDocument request;
    request.kind = m_kind;
    request.format = m_format;
    request.employerId = *m_clientId;
    request.from = m_from;
    request.to = m_to;
    request.currency = m_currency;
    request.includePaid = m_includePaid;

    // A failure is told below in the words of its kind, or only logged.
    auto creating = attemptCall([&]() -> QCoro::Task<> {
        auto asking = m_scope.documentsApi().documentRequirements(request.employerId, request.format);
        DocumentRequirements requirements = co_await std::move(asking);
        if (!guard)
            co_return;
        auto checking = _ensureRequisites(std::move(requirements));
        const bool complete = co_await std::move(checking);
        if (complete && guard) {
            auto creating = m_scope.documentsApi().createDocument(request);
            BillingDocument document = co_await std::move(creating);
            if (!guard)
                co_return;
            if (!m_documents)
                m_documents.emplace();
            m_documents->insert(m_documents->begin(), document);
            rebuildList();
            auto printing = printDocument(std::move(document));
            co_await std::move(printing);
        }
    });
    const CallResult<void> created = co_await std::move(creating);

    std::optional<DocumentRequirements> missing;
    if (created.failed() && guard) {
        try {
            std::rethrow_exception(created.failure());
        } catch (const ApiException& e) {
            missing = DocumentsApi::missingRequisites(e);
            if (!missing && e.status == 409)
                showSnack(t(QStringLiteral("docs.nothing")));
            else if (!missing)
                showSnack(errorText(e));
        } catch (...) {
            // Not the server's answer (a document the PDF builder cannot lay out): not shown, only logged.
            reportUncaught(std::current_exception());
        }
    }
    if (missing && guard) {
        // Whatever the user does now, the document is asked for again by the user.
        auto checking = attemptCall(_ensureRequisites(std::move(*missing)));
        const CallResult<bool> late = co_await std::move(checking);
        if (late.failed() && guard) {
            try {
                std::rethrow_exception(late.failure());
            } catch (const ApiException& e) {
                showSnack(errorText(e));
            } catch (...) {
                reportUncaught(std::current_exception());
            }
        }
    }
    if (guard)
        setBusy(false);
}

QCoro::Task<bool> DocumentsPage::_ensureRequisites(DocumentRequirements requirements)
{
    const QStringList user = std::move(requirements.missingUser);
    const QStringList employer = std::move(requirements.missingEmployer);
    if (user.isEmpty() && employer.isEmpty())
        co_return true;
    Shell* shell = Shell::current();
    if (!shell)
        co_return false;
    WorkGuard guard(this);
    const std::optional<Client> client = _employer();
    auto* dialog = new MissingRequisitesDialog(user, employer, client ? shownText(client->name) : QString());
    auto asking = shell->showDialog(dialog);
    const QVariant answer = co_await std::move(asking);
    if (!guard)
        co_return false;
    if (answer == QStringLiteral("profile")) {
        Shell* current = Shell::current();
        if (!current)
            co_return false;
        const QPointer<QWidget> below = current->topPage();
        current->pushNamed(QStringLiteral("/profile"));
        QPointer<QWidget> profile = current->topPage();
        // Only a page the shell really opened is waited for; without one there is nothing to come back from.
        if (profile && profile != below && !profile->isAncestorOf(this)) {
            auto closing = destroyedOf(profile.data());
            co_await std::move(closing);
            if (!guard)
                co_return false;
        }
        auto refreshing = m_scope.account().refresh();
        co_await std::move(refreshing);
    } else if (answer == QStringLiteral("employer")) {
        auto editing = editEmployer();
        co_await std::move(editing);
    }
    co_return false;
}

// ----- printing and deleting --------------------------------------------------------------------------------

QCoro::Task<> DocumentsPage::printDocument(BillingDocument document)
{
    WorkGuard guard(this);
    const QString name = documentPrintName(document);
    auto building = buildDocumentPdf(std::move(document));
    const QByteArray pdf = co_await std::move(building);
    if (!guard)
        co_return;
    auto printing = DocumentPrinter::current().print(name, pdf);
    co_await std::move(printing);
}

QCoro::Task<> DocumentsPage::removeDocument(BillingDocument document)
{
    const std::optional<std::int64_t> id = document.id;
    if (!id)
        co_return;
    WorkGuard guard(this);
    auto asking = ConfirmDialog::ask(
        t(QStringLiteral("docs.deleteConfirm"), {{QStringLiteral("number"), shownText(document.number)}}),
        t(QStringLiteral("common.delete")));
    const bool yes = co_await std::move(asking);
    if (!yes || !guard)
        co_return;
    auto deleting = serverCall(guard, m_scope.documentsApi().deleteDocument(*id), showSnack);
    const CallResult<void> deleted = co_await std::move(deleting);
    if (!deleted || !guard)
        co_return;
    if (m_documents) {
        std::erase_if(*m_documents, [&](const BillingDocument& d) { return d.id == id; });
        rebuildList();
    }
}

// ----- drawing ----------------------------------------------------------------------------------------------

QString DocumentsPage::clientName(const BillingDocument& document) const
{
    const std::optional<std::int64_t> employerId = document.employerId;
    if (!employerId || !m_clients)
        return QString();
    for (const Client& client : *m_clients) {
        if (client.id == *employerId)
            return client.name;
    }
    return QString();
}

void DocumentsPage::refresh()
{
    const WbColors& c = wb();
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    const QString plain = QStringLiteral("color: %1;").arg(c.text.name());

    m_errorLabel->setMessage(m_error.isEmpty() ? std::nullopt : std::optional<QString>(m_error));
    m_progressRow->setVisible(!m_clients && m_error.isEmpty());

    m_newSection->setVisible(m_clients.has_value());
    const bool anyClient = m_clients && !m_clients->empty();
    m_noClients->setText(t(QStringLiteral("employers.empty")));
    m_noClients->setStyleSheet(muted);
    m_noClients->setVisible(!anyClient);
    m_form->setVisible(anyClient);
    m_form->setStyleSheet(segmentSheet(c));

    m_kindAct->setText(t(QStringLiteral("docs.act")));
    m_kindInvoice->setText(t(QStringLiteral("docs.invoice")));
    m_formatRu->setText(t(QStringLiteral("docs.formatRu")));
    m_formatIntl->setText(t(QStringLiteral("docs.formatIntl")));
    m_employerLabel->setText(t(QStringLiteral("docs.employer")));
    m_employerLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(c.textMuted.name()));
    m_requisites->setText(t(QStringLiteral("docs.employerRequisites")));
    m_includePaidLabel->setText(t(QStringLiteral("docs.includePaid")));
    m_includePaidLabel->setStyleSheet(plain);
    m_ruNote->setText(t(QStringLiteral("docs.ruNote")));
    m_ruNote->setStyleSheet(muted);
    const QIcon calendar = tintedIcon(u"calendar", c.textMuted);
    m_fromButton->setIcon(calendar);
    m_toButton->setIcon(calendar);
    m_create->setIcon(tintedIcon(u"pdf", c.white));

    m_listSection->setVisible(m_documents.has_value());
    m_emptyList->setText(t(QStringLiteral("docs.empty")));
    m_emptyList->setStyleSheet(muted);
    refreshForm();
}

void DocumentsPage::refreshForm()
{
    m_kindAct->setChecked(m_kind == QLatin1String("act"));
    m_kindInvoice->setChecked(m_kind == QLatin1String("invoice"));
    m_formatRu->setChecked(m_format == QLatin1String("ru"));
    m_formatIntl->setChecked(m_format == QLatin1String("intl"));
    m_fromButton->setText(dayText(m_from, language()));
    m_toButton->setText(dayText(m_to, language()));
    m_currencyBox->setCurrentIndex(m_currencyBox->findData(m_currency));
    m_currencyBox->setEnabled(m_format != QLatin1String("ru"));
    m_includePaidSwitch->setChecked(m_includePaid);
    m_ruNote->setVisible(m_format == QLatin1String("ru"));
    m_create->setText(t(m_busy ? QStringLiteral("docs.creating") : QStringLiteral("docs.create")));
    setControlEnabled(m_create, !m_busy);
}

void DocumentsPage::rebuildClients()
{
    m_employerBox->clear();
    if (!m_clients)
        return;
    for (const Client& client : *m_clients)
        m_employerBox->addItem(shownText(client.name), QVariant::fromValue<qlonglong>(client.id));
    // A chosen client that is gone after a reload stays chosen; the drop-down then shows no entry.
    m_employerBox->setCurrentIndex(m_clientId ? m_employerBox->findData(QVariant::fromValue<qlonglong>(*m_clientId))
                                              : -1);
}

void DocumentsPage::rebuildList()
{
    const bool empty = !m_documents || m_documents->empty();
    m_emptyList->setVisible(m_documents && empty);
    if (empty) {
        m_list->reset(0, {}, m_create);
        m_list->hide();
        return;
    }
    // The rows take their colours from palettes, the theme's rules and two badges drawn here once: a style sheet
    // on the list would give every label and button of every row a style of its own to work out.
    m_actBadge = kindBadge(u"check", devicePixelRatioF());
    m_invoiceBadge = kindBadge(u"receipt", devicePixelRatioF());
    m_list->show();
    // Only the rows in view are made, now and as the list scrolls.
    m_list->reset(
        m_documents->size(), [this](size_t index) { return documentRow((*m_documents)[index], index); }, m_create);
}

QWidget* DocumentsPage::documentRow(const BillingDocument& document, size_t index)
{
    const WbColors& c = wb();
    auto* row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("docRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);

    const bool act = document.kind == QLatin1String("act");
    auto* icon = new QLabel(row);
    icon->setObjectName(act ? QStringLiteral("docIconAct") : QStringLiteral("docIconInvoice"));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(act ? m_actBadge : m_invoiceBadge);
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new WrappedLabel(row);
    title->setObjectName(QStringLiteral("docTitle"));
    title->setFont(wbFont(15, QFont::DemiBold));
    textColour(title, c.text);
    title->setText(t(act ? QStringLiteral("docs.act") : QStringLiteral("docs.invoice")) + QStringLiteral(" № ") +
                   rowText(document.number) + QStringLiteral(" · ") + rowText(clientName(document)));
    texts->addWidget(title);

    const QString& issuedOn = document.issuedOn;
    const QDate issued = QDate::fromString(issuedOn.left(10), Qt::ISODate);
    auto* subtitle = new WrappedLabel(row);
    subtitle->setObjectName(QStringLiteral("docSubtitle"));
    subtitle->setFont(wbFont(13));
    textColour(subtitle, c.textMuted);
    subtitle->setText((issued.isValid() ? dayText(issued, language()) : rowText(issuedOn)) + QStringLiteral(" · ") +
                      money(document.total.value_or(0.0), language()) + QLatin1Char(' ') + rowText(document.currency));
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    auto iconButton = [row](const char* name, QStringView iconName, const QColor& colour, const QString& tip) {
        auto* button = new QPushButton(row);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("kind", QStringLiteral("text"));
        button->setIcon(tintedIcon(iconName, colour));
        button->setIconSize(QSize(18, 18));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    QPushButton* print = iconButton("docPrint", u"printer", c.accentText, t(QStringLiteral("docs.print")));
    QPushButton* remove = iconButton("docDelete", u"trash", c.danger, t(QStringLiteral("common.delete")));
    remove->setProperty("tone", QStringLiteral("danger"));
    line->addWidget(print, 0, Qt::AlignVCenter);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    // The rows are made again whenever the list changes, so a row's place names its document; the document, with
    // its data for the PDF, is copied only when it is used.
    connect(print, &QPushButton::clicked, this, [this, index] {
        if (m_documents && index < m_documents->size())
            detach(printDocument((*m_documents)[index]));
    });
    connect(remove, &QPushButton::clicked, this, [this, index] {
        if (m_documents && index < m_documents->size())
            detach(removeDocument((*m_documents)[index]));
    });
    return row;
}

} // namespace wb
