#pragma once

#include "models/admin.h"
#include "ui/kit/dialog_card.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace wb {

class AppScope;
class ToggleSwitch;

// A picture the user picked: its file name (which says its format) and its bytes.
struct PickedImage
{
    QString fileName;
    QByteArray bytes;
};

// The weight field as the server gets it: the trimmed text when it is a whole number (ASCII digits with an
// optional leading sign, within 64 bits), else 1.
std::int64_t adWeightOf(const QString& text);
// Whether the weight field holds what adWeightOf reads as it stands: nothing, or a whole number a 64-bit
// integer holds. Anything else is said to be no number rather than sent as 1.
bool adWeightReads(const QString& text);

// Creates or changes one house ad, or deletes it. Answers true after a change on the server, false when
// cancelled.
class AdDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 460;
    static constexpr int kMaxImageWidth = 1600;
    static constexpr qsizetype kMaxImageBytes = 1048576;
    static constexpr int kTitleLimit = 120;
    static constexpr int kBodyLimit = 400;
    static constexpr int kCtaLimit = 60;

    // Asks for one picture; none when the user cancelled. Tests replace it, so no modal file dialog opens
    // there; the default reads the file the system's file dialog chose.
    using ImageChooser = std::function<std::optional<PickedImage>(QWidget* parent)>;
    static void setImageChooser(ImageChooser chooser);

    // `ad` is the entry to edit, or none for a new ad.
    AdDialog(AppScope& scope, std::optional<AdminAd> ad, QWidget* parent = nullptr);

    // The ad the next save sends, from the fields as they are now.
    AdminAdDraft savedBody() const;

    bool busy() const { return m_busy; }
    bool unreadable() const { return m_unreadable; }
    const std::optional<QString>& imageBase64() const { return m_imageBase64; }
    const std::optional<QString>& imageMime() const { return m_imageMime; }
    const std::optional<QString>& error() const { return m_error; }
    // Shows a message as a failure would (for previews).
    void setError(std::optional<QString> error);

    QPushButton* bannerSegment() const { return m_banner; }
    QPushButton* interstitialSegment() const { return m_interstitial; }
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* bodyField() const { return m_body; }
    QLineEdit* ctaField() const { return m_cta; }
    QLineEdit* urlField() const { return m_url; }
    QComboBox* localeChoice() const { return m_locale; }
    QLineEdit* weightField() const { return m_weight; }
    ToggleSwitch* activeSwitch() const { return m_active; }
    QPushButton* imageButton() const { return m_imageButton; }
    QLabel* imageCheck() const { return m_imageCheck; }
    QPushButton* imageRemoveButton() const { return m_imageRemove; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildPlacement(const AdminAd& entry);
    void buildTexts(const AdminAd& entry, bool editing);
    void buildLanguageAndWeight(const AdminAd& entry, bool editing);
    void buildActive(const AdminAd& entry, bool editing);
    void buildPicture();
    void buildErrorLine();
    void addActions(bool editing);
    void showUnreadable();
    QLabel* fieldLabel(WbText text, QWidget* buddy);
    void limitBody();
    void setBusy(bool busy);
    void updatePicture();
    void restyle();
    void retranslate();
    static bool stillOpen(const class WorkGuard& guard);

    QCoro::Task<> save();
    QCoro::Task<> deleteAd();
    // Waits for one change on the server: the dialog closes with true once it is taken, or shows why not and
    // stays open. A failure never goes on as an uncaught one.
    QCoro::Task<> awaitChange(QCoro::Task<> request);
    QCoro::Task<> pickImage();

    AppScope& m_scope;
    std::optional<std::int64_t> m_id;
    bool m_hadImage = false;
    std::optional<QString> m_imageBase64;
    std::optional<QString> m_imageMime;
    std::optional<QString> m_error;
    bool m_busy = false;
    // The ad from the list did not read: the form shows nothing that could be saved over it.
    bool m_unreadable = false;
    bool m_picking = false;
    bool m_closed = false;

    QList<std::pair<QLabel*, WbText>> m_labels;
    QPushButton* m_banner;
    QPushButton* m_interstitial;
    QWidget* m_segments;
    QLineEdit* m_title;
    QPlainTextEdit* m_body;
    QLineEdit* m_cta;
    QLineEdit* m_url;
    QComboBox* m_locale;
    QLineEdit* m_weight;
    ToggleSwitch* m_active;
    QLabel* m_activeLabel;
    QPushButton* m_imageButton;
    QLabel* m_imageCheck;
    QPushButton* m_imageRemove;
    QLabel* m_errorLabel;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace wb
