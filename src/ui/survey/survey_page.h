#pragma once

#include "models/survey.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AppScope;
class SurveyCard;
class SurveyChoice;
class PageFrame;

// The product survey anyone may answer without signing in: the questions from the server, one card each, an
// optional contact with its consent, and the answers sent in one go. The texts are fixed Russian ones.
class SurveyPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTextLimit = 2000;
    static constexpr int kContactLimit = 200;

    enum class State
    {
        form,
        sending,
        done,
        unavailable
    };

    explicit SurveyPage(AppScope& scope, QWidget* parent = nullptr);
    ~SurveyPage() override;

    State state() const { return m_state; }
    const std::optional<QString>& message() const { return m_message; }
    bool loaded() const { return m_loaded; }
    const std::vector<SurveyQuestion>& questions() const { return m_questions; }
    // The answer stored under a question id; none when it has none.
    std::optional<SurveyAnswer> answer(const QString& questionId) const;
    bool consent() const { return m_consent; }

    PageFrame* frame() const { return m_frame; }
    // The field of a "text" question, the box or radio button of an option (null when there is none).
    QPlainTextEdit* textField(const QString& questionId) const;
    QAbstractButton* optionButton(const QString& questionId, const QString& optionId) const;
    QLineEdit* contactField() const { return m_contact; }
    QAbstractButton* consentBox() const;
    QWidget* consentRow() const;
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* privacyButton() const { return m_privacy; }
    QLabel* messageLabel() const { return m_messageLabel; }
    // "Загрузка…" or "Опрос сейчас недоступен.", whichever applies; hidden otherwise.
    QLabel* statusLabel() const { return m_status; }
    QWidget* doneCard() const { return m_done; }
    QWidget* form() const { return m_form; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> submit();
    void toggle(const SurveyQuestion& question, const QString& optionId);
    void buildForm();
    QWidget* questionCard(const SurveyQuestion& question);
    void showTicks(const SurveyQuestion& question);
    void rebuild();

    AppScope& m_scope;
    bool m_started = false;
    bool m_loaded = false;
    std::vector<SurveyQuestion> m_questions;
    std::map<QString, SurveyAnswer> m_answers;
    bool m_consent = false;
    State m_state = State::form;
    std::optional<QString> m_message;

    PageFrame* m_frame;
    QLabel* m_status;
    QWidget* m_done;
    QWidget* m_form = nullptr;
    QVBoxLayout* m_cards = nullptr;
    std::map<QString, QPlainTextEdit*> m_textFields;
    // Boxes and radio buttons by question id, then option id.
    std::map<QString, std::map<QString, SurveyChoice*>> m_choices;
    QLineEdit* m_contact = nullptr;
    SurveyChoice* m_consentChoice = nullptr;
    QWidget* m_messageBox = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_privacy = nullptr;
};

} // namespace wb
