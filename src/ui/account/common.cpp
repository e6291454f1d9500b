/*
 * Builds the shared pieces of the account pages: a page scaffold with a title bar over a centred,
 * scrolling column, and a section card that paints its own rounded frame. Both re-read their texts
 * when the interface language changes, and the card also restyles and repaints when the theme
 * changes. Alongside them, errorText turns any failure into one sentence in the interface language
 * and sends the details to the log. serverUrl checks a path handed out by the server before
 * joining it to the API address. The scaffold's back control relies on the shell setting the
 * "wbRouteDepth" property on its pages, which is read each time the page is shown.
 */
#include "ui/account/common.h"

#include "ui/style/theme.h"
#include "data/api.h"
#include "data/api_exception.h"
#include "data/sqlite.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"
#include "ui/shell.h"

#include <QDebug>
#include <QException>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVBoxLayout>

namespace wb {

namespace {

// Places the given detail into the "common.error" sentence as its "e" argument.
QString commonError(const QString& e)
{
    return L10nContext::instance().t(QStringLiteral("common.error"), {{QStringLiteral("e"), e}});
}

// What the user is told of a failure that is no answer of the server: the error's own sentence when it has one,
// else the kind of thing that went wrong.
QString failureSentence(const std::exception& error)
{
    const L10nContext& l10n = L10nContext::instance();
    // The cases are tried in order: a UserError carries its own translation key, so it wins over
    // the generic kinds below.
    if (const auto* told = dynamic_cast<const UserError*>(&error))
        return l10n.t(told->key());
    // Both kinds mean the server's answer could not be read, so both get the same
    // "common.badAnswer" sentence.
    if (dynamic_cast<const TypeError*>(&error) || dynamic_cast<const FormatError*>(&error))
        return commonError(l10n.t(QStringLiteral("common.badAnswer")));
    // The local database's own reason ("disk full") tells the user what to mend.
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return commonError(QString::fromStdString(db->message()));
    // Anything else gets the generic sentence; errorText has already logged its details.
    return l10n.t(QStringLiteral("error.unexpected"));
}

// How deep the route stack is under this widget's page (set by the shell on every page it holds).
int routeDepthAt(const QWidget* w)
{
    // Walks up the parent chain and stops at the first widget that carries the property, so the
    // nearest page's depth wins. A widget outside any page gives 0, which keeps the back control
    // hidden.
    for (; w; w = w->parentWidget()) {
        const QVariant depth = w->property("wbRouteDepth");
        if (depth.isValid())
            return depth.toInt();
    }
    return 0;
}

} // namespace

// ----- AccountScaffold --------------------------------------------------------------------------------------

AccountScaffold::AccountScaffold(WbText title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), m_titleText(std::move(title))
{
    setObjectName(QStringLiteral("accountScaffold"));
    // With zero margins and spacing, the bar and the scroll area meet edge to edge.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("accountTitleBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 16, 10);
    barRow->setSpacing(8);
    // Stays hidden until showEvent learns the route depth. A click pops the shell's current route
    // and does nothing when there is no current shell.
    m_back = new QPushButton(QStringLiteral("←"));
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setProperty("kind", QStringLiteral("text"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pop();
    });
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("accountTitle"));
    QFont f = m_title->font();
    f.setPixelSize(20);
    f.setBold(true);
    m_title->setFont(f);
    barRow->addWidget(m_back);
    barRow->addWidget(m_title, 1);
    page->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Neither the viewport nor the area fills its background, so the page's own background shows
    // behind the cards.
    scroll->viewport()->setAutoFillBackground(false);
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    scroll->setWidget(area);
    auto* centre = new QHBoxLayout(area);
    centre->setContentsMargins(16, 16, 16, 40);
    centre->addStretch(1);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("accountColumn"));
    column->setMaximumWidth(kMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This trailing stretch must stay last; addChild inserts before it, so the sections stack at
    // the top.
    m_column->addStretch(1);
    // The column has weight 1000 between two stretches of weight 1, so it takes nearly all the
    // width up to kMaxWidth and the stretches share the rest. For example, a 1200-wide area minus
    // 32 of margins leaves 1168; the column stops at 760, and 204 goes to each side.
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    page->addWidget(scroll, 1);

    for (QWidget* child : children)
        addChild(child);
    // Sets the title at once; the connection below keeps it in step with later language switches.
    retranslate();
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AccountScaffold::addChild(QWidget* child)
{
    // Null children are skipped. Inserting at count() - 1 puts the child just before the trailing
    // stretch.
    if (child)
        m_column->insertWidget(m_column->count() - 1, child);
}

void AccountScaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Checked on every show rather than once, because the shell sets the depth when it places the
    // page. The control appears only when another page lies below (depth above 1).
    m_back->setVisible(routeDepthAt(this) > 1);
}

void AccountScaffold::retranslate()
{
    m_title->setText(m_titleText.resolve());
}

// ----- AccountSection ---------------------------------------------------------------------------------------

AccountSection::AccountSection(WbText title, std::optional<WbText> subtitle, QWidget* action, QList<QWidget*> children,
                               QWidget* parent)
    : QFrame(parent), m_titleText(std::move(title)), m_subtitleText(std::move(subtitle)), m_action(action)
{
    setObjectName(QStringLiteral("accountSection"));
    // The gap of 16 under the card lies outside the painted card.
    setContentsMargins(0, 0, 0, 16);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_title->setWordWrap(true);
    QFont f = m_title->font();
    f.setPixelSize(17);
    f.setBold(true);
    m_title->setFont(f);
    head->addWidget(m_title, 1);
    // The title takes the spare width (stretch 1), which pushes the action to the right end.
    if (m_action)
        head->addWidget(m_action, 0, Qt::AlignVCenter);
    outer->addLayout(head);

    // The subtitle label exists only when subtitle text is given; otherwise m_subtitle stays null,
    // and restyle and retranslate check for that.
    if (m_subtitleText) {
        outer->addSpacing(4);
        m_subtitle = new QLabel;
        m_subtitle->setObjectName(QStringLiteral("sectionSubtitle"));
        m_subtitle->setWordWrap(true);
        outer->addWidget(m_subtitle);
    }
    outer->addSpacing(14);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(10);
    outer->addLayout(m_body);
    for (QWidget* child : children)
        addChild(child);

    restyle();
    retranslate();
    // This widget is the context of both connections, so they end when it is destroyed.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AccountSection::addChild(QWidget* child)
{
    if (child)
        m_body->addWidget(child);
}

void AccountSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, and the bottom gives up the
    // 16 of contents margin so the gap stays unpainted. For example, a 400×200 widget paints its
    // card from (0.5, 0.5) to (399.5, 183.5).
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -16.5);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    // Colours are read from wb() on every paint, so the update() in restyle is enough to show a
    // theme change.
    p.fillPath(path, wb().surface);
    p.setPen(QPen(wb().border, 1));
    p.drawPath(path);
}

void AccountSection::restyle()
{
    if (m_subtitle)
        m_subtitle->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(wb().textMuted.name(QColor::HexArgb)));
    update();
}

void AccountSection::retranslate()
{
    m_title->setText(m_titleText.resolve());
    if (m_subtitle && m_subtitleText)
        m_subtitle->setText(m_subtitleText->resolve());
}

// ----- helpers ----------------------------------------------------------------------------------------------

namespace {

// The words of an error page a server or a proxy in front of it answered with: its text without the markup,
// shortened; the status when the page holds no text.
QString pageText(const ApiException& error)
{
    constexpr qsizetype kLimit = 300;
    // Only the first 64 KiB of the body is parsed, which bounds the cost of a large page.
    // simplified() collapses the whitespace runs left by the markup into single spaces.
    QString text = QTextDocumentFragment::fromHtml(error.body.left(64 * 1024)).toPlainText().simplified();
    if (text.isEmpty())
        return QStringLiteral("HTTP %1").arg(error.status);
    // Cuts the text to 299 characters plus one ellipsis character, so the result is never longer
    // than kLimit.
    if (text.size() > kLimit)
        text = text.left(kLimit - 1) + QChar(0x2026);
    return text;
}

bool isMarkup(const QString& body)
{
    // Looks only at the first 512 characters, trimmed. The start must open with "<" and also look
    // like rich text to Qt; a reply that does not open with "<" is shown as raw text.
    const QString start = body.left(512).trimmed();
    return start.startsWith(QLatin1Char('<')) && Qt::mightBeRichText(start);
}

} // namespace

QString errorText(const std::exception& error)
{
    const auto* api = dynamic_cast<const ApiException*>(&error);
    if (!api) {
        // Qt hands over an error thrown on a worker thread wrapped; the sentence belongs to the error inside.
        if (const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error); wrapped && wrapped->exception())
            return errorText(wrapped->exception());
        // The user reads a sentence in the interface language; the details, in the program's words, go to the log.
        qWarning().noquote() << "Shown as a failure:" << exceptionText(error);
        return failureSentence(error);
    }
    // Status 0 means no HTTP answer arrived at all.
    if (api->status == 0)
        return L10nContext::instance().t(QStringLiteral("account.offline"));
    // A JSON object with a string "detail" gives that text. Any other JSON body falls through to
    // the raw-body cases below.
    const std::optional<Json> json = api->json();
    if (json && json->is_object()) {
        const auto it = json->find("detail");
        if (it != json->end() && it->is_string())
            return commonError(QString::fromStdString(it->get<std::string>()));
    }
    // An empty or whitespace-only body has nothing to show, so the generic sentence is used.
    if (api->body.trimmed().isEmpty())
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
    if (isMarkup(api->body))
        return commonError(pageText(*api));
    // Any other body is shown as it came.
    return commonError(api->body);
}

QString errorText(std::exception_ptr error)
{
    // A null pointer gets the generic sentence instead of a rethrow.
    if (!error)
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr. A std::exception goes
        // to the overload above; anything else is only logged.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        qWarning().noquote() << "Shown as a failure:" << exceptionText(std::current_exception());
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
    }
}

QString serverUrl(const QString& apiBase, const QString& path)
{
    QString base = apiBase;
    if (base.endsWith(QLatin1String("/api")))
        base.chop(4);
    // The path comes from the server's answer. Glued to the base it must stay an address on the API's own
    // server: a path that is not rooted ("@other/x" makes the base a user name), that names a host ("//other/x")
    // or that climbs out of the base's path would send the request, and the session's trust, elsewhere.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        return {};
    // Rejects control characters, spaces and DEL anywhere in the path, the query and fragment
    // included.
    for (const QChar c : path) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return {};
    }
    qsizetype end = path.indexOf(QLatin1Char('?'));
    const qsizetype fragment = path.indexOf(QLatin1Char('#'));
    // end becomes whichever of "?" or "#" comes first, or -1 when there is neither; only the part
    // before it is checked for dot segments.
    if (end < 0 || (fragment >= 0 && fragment < end))
        end = fragment;
    const QStringList segments = path.left(end < 0 ? path.size() : end).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        // Segments are percent-decoded before the check. For example, "/a?x=.." splits into "" and
        // "a" and passes, while "/a/%2E%2E/b" decodes a segment to ".." and is refused.
        const QString plain = QUrl::fromPercentEncoding(segment.toUtf8());
        if (plain == QLatin1String(".") || plain == QLatin1String(".."))
            return {};
    }
    const QString address = base + path;
    const QUrl from(base, QUrl::StrictMode);
    const QUrl to(address, QUrl::StrictMode);
    if (!from.isValid() || !to.isValid() || to.scheme() != from.scheme() || to.host() != from.host() ||
        to.port() != from.port() || to.userInfo() != from.userInfo())
        return {};
    return address;
}

QString serverUrl(const Api& api, const QString& path)
{
    return serverUrl(api.baseUrl(), path);
}

QString requisiteLabel(const QString& field)
{
    // The key is a plain concatenation: the field "x" looks up "req.x".
    const QString key = QStringLiteral("req.") + field;
    return L10nContext::instance().t(key);
}

void showSnack(const QString& text)
{
    // Does nothing when there is no current shell.
    if (Shell* shell = Shell::current())
        shell->showSnack(text);
}

} // namespace wb
