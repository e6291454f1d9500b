/*
 * Lets an admin create, edit or delete one house ad in a dialog card. The constructor fills the
 * body column from the given ad, or from defaults for a new one, through a fixed sequence of build
 * steps, then wires the buttons. Save and delete both go through awaitChange, which marks the
 * dialog busy, waits for the server call and, only if the dialog is still open, closes with true
 * or shows the error. A picked picture is read by a replaceable chooser, fitted on a worker
 * thread, and kept as Base64 with its type until the next save.
 */
#include "ui/admin/ad_dialog.h"
#include "models/errors.h"

#include "data/admin_api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/picked_image.h"
#include "ui/kit/server_call.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/field_label.h"
#include "ui/controls/segmented.h"
#include "ui/controls/toggle_switch.h"
#include "ui/controls/wheel_guard.h"
#include "ui/controls/whole_text.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include <qcoro/qcorofuture.h>

namespace wb {

namespace {

// One chooser for the whole process; while it is empty, pickImage falls back to chooseAdImage.
AdDialog::ImageChooser& adImageChooser()
{
    static AdDialog::ImageChooser chooser;
    return chooser;
}

// None when the dialog is cancelled or the file cannot be opened; the filter lists each extension
// in both cases.
std::optional<PickedImage> chooseAdImage(QWidget* parent)
{
    const QString filter = t(QStringLiteral("admin.adImage")) +
                           QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.gif *.PNG *.JPG *.JPEG *.WEBP *.GIF)");
    const QString path = QFileDialog::getOpenFileName(parent, t(QStringLiteral("admin.adImage")), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PickedImage{path, file.readAll()};
}

// A picked picture as the dialog holds it: measured, and in Base64 when it is small enough; or why it is none.
struct FittedImage
{
    // The size of the prepared bytes, checked against kMaxImageBytes on the interface thread;
    // base64 stays empty when it is over, and failure holds what preparePicture threw.
    qsizetype size = 0;
    QString base64;
    QString mime;
    std::exception_ptr failure;
};

// The languages an ad can be meant for, by their own names, which no translation changes.
struct AdLanguage
{
    const char* code;
    const char* name;
};
// The code goes into the combo box as item data, the name as its text.
constexpr AdLanguage kAdLanguages[] = {{"ru", "Русский"},  {"en", "English"}, {"fr", "Français"},
                                       {"it", "Italiano"}, {"ja", "日本語"},  {"zh", "简体中文"}};

} // namespace

// Examples: " 42 " gives 42 and "+7" gives 7; "2.5", "abc" and "" give 1; twenty nines match the
// pattern but overflow toLongLong, so they also give 1.
std::int64_t adWeightOf(const QString& text)
{
    // A whole number is ASCII digits with at most one leading sign; "2.5", "1e3", " " or "abc" are not. The
    // server decides what range it takes.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return 1;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    return ok ? value : 1;
}

// Unlike adWeightOf, empty text passes, and adWeightOf then sends 1; "abc", "2.5" and a number
// past 64 bits fail, so save refuses rather than sending 1.
bool adWeightReads(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    trimmed.toLongLong(&ok);
    return ok && whole.match(trimmed).hasMatch();
}

// Affects every dialog opened afterwards; an empty function brings back the system file dialog.
void AdDialog::setImageChooser(ImageChooser chooser)
{
    adImageChooser() = std::move(chooser);
}

AdDialog::AdDialog(AppScope& scope, std::optional<AdminAd> ad, QWidget* parent)
    : DialogCard(WbText([editing = ad.has_value()] {
                     return t(editing ? QStringLiteral("admin.adEdit") : QStringLiteral("admin.adNew"));
                 }),
                 kBodyWidth, parent),
      m_scope(scope)
{
    setObjectName(QStringLiteral("adDialog"));
    // For a new ad m_id stays none: the save then creates, delete is not offered, and the
    // remove-picture button never shows.
    const AdminAd entry = ad.value_or(AdminAd());
    const bool editing = ad.has_value();
    if (editing) {
        m_id = entry.id;
        m_hadImage = !entry.imageUrl.isEmpty();
    }
    body()->setSpacing(6);
    // The steps add their widgets to the column in this order; addActions comes after buildPicture
    // because it connects the picture buttons made there.
    buildPlacement(entry);
    buildTexts(entry, editing);
    buildLanguageAndWeight(entry, editing);
    buildActive(entry, editing);
    buildPicture();
    buildErrorLine();
    addActions(editing);

    followThemeAndLanguage(this, [this] {
        restyle();
        retranslate();
    });
    // Applied once directly as well, so texts and colours are set from the start.
    restyle();
    retranslate();
    updatePicture();

    // Last, so every field built above is there to be disabled.
    if (editing && !entry.reads)
        showUnreadable();
}

void AdDialog::buildPlacement(const AdminAd& entry)
{
    QWidget* host = bodyWidget();
    QVBoxLayout* column = body();
    m_banner = segment("adPlacementBanner", host);
    m_interstitial = segment("adPlacementInterstitial", host);
    m_segments = segmentedPair(m_banner, m_interstitial);
    m_segments->setParent(host);
    auto* segmentsRow = new QHBoxLayout;
    segmentsRow->addWidget(m_segments);
    segmentsRow->addStretch(1);
    column->addLayout(segmentsRow);
    (entry.placement == AdminAdPlacement::interstitial ? m_interstitial : m_banner)->setChecked(true);
    column->addSpacing(8);
}

void AdDialog::buildTexts(const AdminAd& entry, bool editing)
{
    QWidget* host = bodyWidget();
    QVBoxLayout* column = body();
    // Cut to the limit so the starting text already fits setMaxLength.
    m_title = new QLineEdit(entry.title.left(kTitleLimit), host);
    m_title->setObjectName(QStringLiteral("adTitle"));
    m_title->setMaxLength(kTitleLimit);
    column->addWidget(fieldLabel(translated("admin.adTitle"), m_title));
    column->addWidget(m_title);
    column->addSpacing(6);

    m_body = new QPlainTextEdit(host);
    // Tab leaves the text for the next field, as in every other field of the dialog.
    m_body->setTabChangesFocus(true);
    m_body->setObjectName(QStringLiteral("adBody"));
    m_body->setTabChangesFocus(true);
    m_body->setPlainText(entry.body);
    {
        // Up to three lines high; longer text scrolls inside.
        const QFontMetrics fm(m_body->font());
        // Twice the frame width plus twice the document margin, so three lines of text fit inside
        // with 16 pixels to spare.
        const int frame = m_body->frameWidth() * 2 + static_cast<int>(m_body->document()->documentMargin() * 2);
        m_body->setFixedHeight(fm.lineSpacing() * 3 + frame + 16);
    }
    limitBody();
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { limitBody(); });
    column->addWidget(fieldLabel(translated("admin.adBody"), m_body));
    column->addWidget(m_body);
    column->addSpacing(6);

    m_cta = new QLineEdit(entry.cta.left(kCtaLimit), host);
    m_cta->setObjectName(QStringLiteral("adCta"));
    m_cta->setMaxLength(kCtaLimit);
    column->addWidget(fieldLabel(translated("admin.adCta"), m_cta));
    column->addWidget(m_cta);
    column->addSpacing(6);

    m_url = new QLineEdit(host);
    holdWholeText(m_url);
    // A new ad starts with the scheme filled in; an edited one shows its stored URL as it is, even
    // when empty.
    m_url->setText(editing ? entry.url : QStringLiteral("https://"));
    m_url->setObjectName(QStringLiteral("adUrl"));
    m_url->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(fieldLabel(WbText(QStringLiteral("URL")), m_url));
    column->addWidget(m_url);
    column->addSpacing(6);
}

void AdDialog::buildLanguageAndWeight(const AdminAd& entry, bool editing)
{
    QWidget* host = bodyWidget();
    QVBoxLayout* column = body();
    auto* pairRow = new QHBoxLayout;
    pairRow->setSpacing(12);
    auto* localeColumn = new QVBoxLayout;
    localeColumn->setSpacing(6);
    m_locale = new QComboBox(host);
    m_locale->setObjectName(QStringLiteral("adLocale"));
    keepWheelForFocused(m_locale);
    // Item 0 carries no data and stands for all languages; retranslate sets its text, and
    // savedBody leaves the locale unset for it.
    m_locale->addItem(QString(), QVariant());
    for (const AdLanguage& language : kAdLanguages)
        m_locale->addItem(QString::fromUtf8(language.name), QString::fromLatin1(language.code));
    const QString& locale = entry.locale;
    if (!locale.isEmpty()) {
        // Matched by the item data, so the stored code is compared, not the shown name.
        int index = m_locale->findData(locale);
        if (index < 0) {
            // A language this build has no name for stays the ad's language rather than changing on save.
            m_locale->addItem(locale, locale);
            index = m_locale->count() - 1;
        }
        m_locale->setCurrentIndex(index);
    }
    localeColumn->addWidget(fieldLabel(translated("prefs.language"), m_locale));
    localeColumn->addWidget(m_locale);
    pairRow->addLayout(localeColumn, 1);
    auto* weightColumn = new QVBoxLayout;
    weightColumn->setSpacing(6);
    // A new ad, or one stored without a weight, starts at "1".
    const std::optional<std::int64_t> weight = editing ? entry.weight : std::nullopt;
    m_weight = new QLineEdit(weight ? QString::number(*weight) : QStringLiteral("1"), host);
    m_weight->setObjectName(QStringLiteral("adWeight"));
    m_weight->setInputMethodHints(Qt::ImhDigitsOnly);
    m_weight->setFixedWidth(90);
    weightColumn->addWidget(fieldLabel(translated("admin.adWeight"), m_weight));
    weightColumn->addWidget(m_weight);
    pairRow->addLayout(weightColumn);
    column->addLayout(pairRow);
    column->addSpacing(10);
}

void AdDialog::buildActive(const AdminAd& entry, bool editing)
{
    QWidget* host = bodyWidget();
    QVBoxLayout* column = body();
    auto* activeRow = new QHBoxLayout;
    activeRow->setSpacing(10);
    m_active = new ToggleSwitch(host);
    m_active->setObjectName(QStringLiteral("adActive"));
    // A new ad starts active.
    m_active->setChecked(editing ? entry.active : true);
    m_activeLabel = new QLabel(host);
    m_activeLabel->setObjectName(QStringLiteral("adActiveLabel"));
    m_activeLabel->setFont(wbFont(14));
    m_activeLabel->setBuddy(m_active);
    activeRow->addWidget(m_active);
    activeRow->addWidget(m_activeLabel, 1);
    column->addLayout(activeRow);
    column->addSpacing(10);
}

void AdDialog::buildPicture()
{
    QWidget* host = bodyWidget();
    QVBoxLayout* column = body();
    auto* pictureRow = new QHBoxLayout;
    pictureRow->setSpacing(8);
    m_imageButton = new QPushButton(host);
    m_imageButton->setObjectName(QStringLiteral("adImage"));
    // Not auto-default, so Enter in a field does not press the picture buttons.
    m_imageButton->setAutoDefault(false);
    m_imageCheck = new QLabel(host);
    m_imageCheck->setObjectName(QStringLiteral("adImageCheck"));
    m_imageCheck->setFixedSize(20, 20);
    m_imageRemove = new QPushButton(host);
    m_imageRemove->setObjectName(QStringLiteral("adImageRemove"));
    m_imageRemove->setProperty("kind", QStringLiteral("text"));
    m_imageRemove->setAutoDefault(false);
    pictureRow->addWidget(m_imageButton);
    pictureRow->addWidget(m_imageCheck);
    pictureRow->addWidget(m_imageRemove);
    pictureRow->addStretch(1);
    column->addLayout(pictureRow);
}

void AdDialog::buildErrorLine()
{
    QWidget* host = bodyWidget();
    QVBoxLayout* column = body();
    m_errorLabel = new QLabel(host);
    m_errorLabel->setObjectName(QStringLiteral("adError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(wbFont(13));
    m_errorLabel->hide();
    column->addSpacing(4);
    column->addWidget(m_errorLabel);
    column->addStretch(1);
}

void AdDialog::addActions(bool editing)
{
    if (editing) {
        // Only an existing ad has a delete button; for a new one m_delete stays null.
        m_delete = addAction(translated("common.delete"), ActionKind::text, QStringLiteral("adDelete"));
        connect(m_delete, &QPushButton::clicked, this, [this] {
            if (!m_busy)
                detach(deleteAd());
        });
    }
    m_cancel = addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("adCancel"));
    m_save = addAction(translated("common.save"), ActionKind::filled, QStringLiteral("adSave"));

    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            detach(save());
    });
    connect(m_imageButton, &QPushButton::clicked, this, [this] {
        // m_picking stays true while a picture is being fitted, so a second click starts no second
        // pick.
        if (!m_picking)
            detach(pickImage());
    });
    connect(m_imageRemove, &QPushButton::clicked, this, [this] {
        // An empty string, unlike none: savedBody sends it as it stands, and updatePicture hides
        // both the check and the remove button.
        m_imageBase64 = QString();
        m_imageMime.reset();
        updatePicture();
    });
}

// An ad that does not read can be looked at, not saved: a save would write defaults over what it holds.
void AdDialog::showUnreadable()
{
    m_unreadable = true;
    // Every child widget of the body except labels is disabled; the error label is itself a label,
    // so it stays enabled either way.
    for (QWidget* field : bodyWidget()->findChildren<QWidget*>()) {
        if (field != m_errorLabel && !qobject_cast<QLabel*>(field))
            field->setEnabled(false);
    }
    // With m_unreadable set this leaves save disabled, while delete stays enabled when the ad has
    // an id.
    setBusy(false);
    setError(errorText(std::make_exception_ptr(TypeError("ads: the ad does not read"))));
}

QLabel* AdDialog::fieldLabel(WbText text, QWidget* buddy)
{
    // Kept in m_labels with its text, so retranslate rewrites it and restyle recolours it; for
    // m_title the name becomes "adTitleLabel".
    QLabel* label = wb::fieldLabel(bodyWidget());
    label->setBuddy(buddy);
    label->setObjectName(buddy->objectName() + QStringLiteral("Label"));
    m_labels.append({label, std::move(text)});
    return label;
}

void AdDialog::limitBody()
{
    const QString text = m_body->toPlainText();
    // For a 401-character text keep starts at 400; if character 399 is a high surrogate, keep
    // drops to 399 so the pair is not split.
    if (text.size() <= kBodyLimit)
        return;
    // A plain-text box has no length limit of its own: whatever goes over, typed or pasted, is cut off, and the
    // cut never splits a character made of two code units.
    qsizetype keep = kBodyLimit;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    QTextCursor cursor = m_body->textCursor();
    const int position = cursor.position();
    // Blocks textChanged, so setting the cut text does not re-enter this method.
    const QSignalBlocker blocker(m_body);
    m_body->setPlainText(text.left(keep));
    cursor = m_body->textCursor();
    // A cursor that was past the cut lands at its end; one before it stays where it was.
    cursor.setPosition(std::min(position, static_cast<int>(keep)));
    m_body->setTextCursor(cursor);
}

AdminAdDraft AdDialog::savedBody() const
{
    AdminAdDraft ad;
    ad.placement = m_interstitial->isChecked() ? QStringLiteral("interstitial") : QStringLiteral("banner");
    ad.title = m_title->text().trimmed();
    ad.body = m_body->toPlainText().trimmed();
    ad.cta = m_cta->text().trimmed();
    ad.url = m_url->text().trimmed();
    const QVariant locale = m_locale->currentData();
    // Left unset for the all-languages item, so only a chosen language is sent.
    if (locale.isValid() && !locale.toString().isEmpty())
        ad.locale = locale.toString();
    // save checks adWeightReads first, so text that fails never reaches this conversion through a
    // save.
    ad.weight = adWeightOf(m_weight->text());
    ad.active = m_active->isChecked();
    // Sent as held: none when no picture was picked or removed since the dialog opened.
    ad.imageBase64 = m_imageBase64;
    ad.imageMime = m_imageMime;
    return ad;
}

void AdDialog::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    // None empties and hides the label; a message shows it and brings it into view.
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    if (m_error)
        reveal(m_errorLabel);
}

void AdDialog::setBusy(bool busy)
{
    m_busy = busy;
    // Save is off while busy and for good once the ad is unreadable; delete also needs an id.
    setControlEnabled(m_save, !busy && !m_unreadable);
    if (m_delete)
        setControlEnabled(m_delete, !busy && m_id.has_value());
}

void AdDialog::updatePicture()
{
    // The check shows only for a non-empty picked picture, not for one removed.
    m_imageCheck->setVisible(m_imageBase64 && !m_imageBase64->isEmpty());
    // Editing an ad that had a picture, with nothing picked or removed yet: shown; after a pick or
    // a removal, and for a new ad: hidden.
    setControlVisible(m_imageRemove, m_id.has_value() && m_hadImage && !m_imageBase64);
}

void AdDialog::restyle()
{
    const WbColors& c = wb();
    m_segments->setStyleSheet(segmentSheet(c));
    for (auto& [label, text] : m_labels)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_activeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    // The check icon is redrawn in the current theme's success colour.
    m_imageCheck->setPixmap(tintedIcon(u"check", c.success).pixmap(20, 20));
    if (m_delete) {
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                                    .arg(c.danger.name(), c.textMuted.name()));
    }
}

void AdDialog::retranslate()
{
    for (auto& [label, text] : m_labels)
        label->setText(text.resolve());
    m_banner->setText(t(QStringLiteral("admin.placement.banner")));
    m_interstitial->setText(t(QStringLiteral("admin.placement.interstitial")));
    m_locale->setItemText(0, t(QStringLiteral("admin.allLanguages")));
    m_activeLabel->setText(t(QStringLiteral("admin.adActive")));
    m_imageButton->setText(t(QStringLiteral("admin.adImage")));
    m_imageRemove->setText(t(QStringLiteral("admin.adImageRemove")));
}

void AdDialog::hideEvent(QHideEvent* event)
{
    // Only hides the program itself causes count; a spontaneous one from the window system, such
    // as minimising, leaves the dialog open.
    DialogCard::hideEvent(event);
    // Closing hides the card before it goes; an answer arriving in between belongs to nobody.
    if (!event->spontaneous())
        m_closed = true;
}

// Asked after a wait, when the dialog may be gone: it is read only through the guard, never through `this`.
bool AdDialog::stillOpen(const WorkGuard& guard)
{
    // A null dialog means it was destroyed during the wait.
    const AdDialog* dialog = guard.get<AdDialog>();
    return dialog && !dialog->m_closed;
}

// ----- the server calls ---------------------------------------------------------------------------------------

QCoro::Task<> AdDialog::save()
{
    // Checked here too, so a call that bypasses the button still does nothing while busy or
    // unreadable.
    if (m_busy || m_unreadable)
        co_return;
    // Refused before anything is sent; the fields stay as typed.
    if (!adWeightReads(m_weight->text())) {
        setError(t(QStringLiteral("admin.weightNotNumber")));
        co_return;
    }
    // A message from an earlier attempt goes away before the new call.
    setError(std::nullopt);
    auto saving = m_scope.adminApi().adminSaveAd(m_id, savedBody());
    // The wrapper awaits the saving task and drops the returned ad, so awaitChange gets the Task<>
    // it takes.
    co_await awaitChange(
        [](QCoro::Task<AdminAd> request) -> QCoro::Task<> { co_await std::move(request); }(std::move(saving)));
}

QCoro::Task<> AdDialog::deleteAd()
{
    // Needs an id, so a new ad can never be deleted.
    if (!m_id || m_busy)
        co_return;
    co_await awaitChange(m_scope.adminApi().adminDeleteAd(*m_id));
}

QCoro::Task<> AdDialog::awaitChange(QCoro::Task<> request)
{
    // Busy is set and the guard made before the first suspension, so a second click meanwhile is
    // ignored.
    setBusy(true);
    const WorkGuard guard(this);
    auto calling = serverCall(std::move(request));
    // A failure arrives inside the result instead of being thrown.
    const CallResult<void> changed = co_await std::move(calling);
    // If the dialog closed during the wait, nothing of it is touched, not even the busy state.
    if (!stillOpen(guard))
        co_return;
    if (changed) {
        finish(true);
        co_return;
    }
    // The dialog stays open with save enabled again, so the user can correct and retry.
    setBusy(false);
    setError(errorText(changed.failure()));
}

QCoro::Task<> AdDialog::pickImage()
{
    const ImageChooser& chooser = adImageChooser();
    // Runs before anything is marked, so a cancelled choice changes nothing.
    std::optional<PickedImage> picked = chooser ? chooser(this) : chooseAdImage(this);
    if (!picked)
        co_return;
    const WorkGuard guard(this);
    m_picking = true;
    setControlEnabled(m_imageButton, false);
    // Decoding, scaling and encoding a large photo takes a while; the window keeps answering meanwhile.
    auto fitting = QtConcurrent::run([name = picked->fileName, bytes = picked->bytes] {
        FittedImage fitted;
        try {
            const PreparedPicture prepared = preparePicture(name, bytes, PictureFit::width(kMaxImageWidth));
            fitted.size = prepared.bytes.size();
            fitted.mime = prepared.contentType;
            // The text is made here too, so a megabyte of Base64 is not built on the interface thread.
            if (fitted.size <= kMaxImageBytes)
                fitted.base64 = QString::fromLatin1(prepared.bytes.toBase64());
        } catch (...) {
            fitted.failure = std::current_exception();
        }
        return fitted;
    });
    const FittedImage fitted = co_await std::move(fitting);
    if (!stillOpen(guard))
        co_return;
    // Reset only when still open; a closed dialog keeps its picking state.
    m_picking = false;
    setControlEnabled(m_imageButton, true);
    // The picture held before, if any, stays.
    if (fitted.failure) {
        setError(errorText(fitted.failure));
        co_return;
    }
    // A picture that still comes to 1,200,000 bytes after fitting is over 1048576: the error shows
    // and the earlier picture stays.
    if (fitted.size > kMaxImageBytes) {
        setError(t(QStringLiteral("admin.imageTooBig")));
        co_return;
    }
    // Both replace any earlier picture or removal, and updatePicture shows the check and hides the
    // remove button.
    m_imageBase64 = fitted.base64;
    m_imageMime = fitted.mime;
    updatePicture();
}

} // namespace wb
