/*
 * Chooses the button for each question, turns its title into the panel's code through
 * AlertPanelRules and records the question. When a real panel is set, it is asked too and its code
 * compared. The table check drives this with one scripted title per row and reads the same record
 * to see what was asked. Mismatches become gtest failures.
 */
#include "QuestionClicks.h"

#include "foundation/rules/AlertPanelRules.h"

#include <gtest/gtest.h>

qint64 QuestionClicks::answer(const QString &message, const QStringList &buttons)
{
    // Kept as a flag of its own, so that a scripted title, even an empty one, does not fall
    // through to the unscripted choice.
    const bool scripted = !script.isEmpty();
    QString title = scripted ? script.takeFirst() : QString();
    if (!scripted) {
        for (const QString &candidate : otherwise) {
            if (AlertPanelRules::answerForTitle(buttons, candidate) != AlertPanelRules::kNoAnswer) {
                title = candidate;
                break;
            }
        }
        // With otherwise {"No", "Cancel"}, a panel with just "OK" gets "OK". One with "Save" and
        // "Discard" gets the title "No or Cancel", which is no button, so the lookup below fails
        // and the message shows what was wanted.
        if (title.isEmpty() && (otherwise.isEmpty() || buttons.size() <= 1))
            title = AlertPanelRules::titleAt(buttons, 0);
        if (title.isEmpty())
            title = otherwise.join(QStringLiteral(" or "));
    }
    const qint64 code = AlertPanelRules::answerForTitle(buttons, title);
    // Recorded before the check, so a question without a matching button is in the list as well.
    asked.append({message, buttons, title});
    if (code == AlertPanelRules::kNoAnswer) {
        ADD_FAILURE() << "No button \"" << title.toStdString() << "\" among \""
                      << buttons.join(QStringLiteral("|")).toStdString() << "\" on \"" << message.toStdString()
                      << "\"";
        return code;
    }
    if (panel) {
        const qint64 shown = panel(message, buttons, title);
        EXPECT_EQ(shown, code) << "the panel's answer to \"" << title.toStdString() << "\"";
        return shown;
    }
    return code;
}

QStringList QuestionClicks::messages() const
{
    QStringList texts;
    for (const Question &question : asked)
        texts << question.message;
    return texts;
}

QStringList QuestionClicks::declining()
{
    return {QStringLiteral("No"), QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("Continue")};
}

void checkQuestionTable(QuestionClicks &clicks, const std::map<QString, std::function<QString()>> &ask,
                        std::initializer_list<QuestionRow> rows)
{
    for (const QuestionRow &row : rows) {
        SCOPED_TRACE(std::string(row.question) + ": " + row.clicked);
        // The record grows over the rows, so each row counts from its own start.
        const qsizetype before = clicks.asked.size();
        clicks.script = {QString::fromUtf8(row.clicked)};
        const auto question = ask.find(QString::fromUtf8(row.question));
        // An unknown question leaves the function and skips the remaining rows; a failed EXPECT
        // below lets the next row run.
        ASSERT_NE(question, ask.end());
        EXPECT_EQ(question->second().toStdString(), row.happened);
        EXPECT_EQ(clicks.asked.size() - before, 1) << clicks.messages().join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(clicks.script.isEmpty());
    }
}
