#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

// Clicks on the question panel for test stand-ins of the session's askUser
// (FakeSession holds one) or of a view's own delegate: a test names the
// button a person clicks by its title, and the answer is the one the real
// panel gives for that button, so a stand-in can never answer "Yes" with the
// code of "No".
//
//     FakeSession session;                    // view->setSession(&session)
//     session.clicks.script = {"No"};         // the next question is answered "No"
//     session.clicks.otherwise = {"Cancel"};  // every unscripted one "Cancel"
//     session.clicks.messages();              // the questions asked so far
//
// A title that is not on the panel fails the test; an unscripted one-button
// notice takes its only button.
class QuestionClicks {
public:
    struct Question {
        QString message;
        QStringList buttons;
        QString clicked;
    };

    // Unscripted questions: see `otherwise`.
    explicit QuestionClicks(QStringList unscripted = {}) : otherwise(std::move(unscripted)) {}

    // The titles clicked, one per question, in the order asked.
    QStringList script;
    // Clicked when the script has run out: the first of these titles that
    // is on the panel; empty: the first button.
    QStringList otherwise;
    // Every question so far.
    QList<Question> asked;
    // When set, each question goes to this real panel instead (the product's
    // own asking function, with the title to click) and is answered there;
    // the panel's answer must be the one the rule gives.
    std::function<qint64(const QString &message, const QStringList &buttons, const QString &title)> panel;

    // Declining titles, for stand-ins that say no to what a test leaves open.
    static QStringList declining();

    qint64 answer(const QString &message, const QStringList &buttons);
    QStringList messages() const;
};

// A table of questions answered by clicks: each row clicks one title on one
// question, asked by `ask` from a fresh state, and compares what happened,
// told in words. Every row asks exactly one question.
struct QuestionRow {
    const char *question;
    const char *clicked;
    const char *happened;
};
void checkQuestionTable(QuestionClicks &clicks, const std::map<QString, std::function<QString()>> &ask,
                        std::initializer_list<QuestionRow> rows);
