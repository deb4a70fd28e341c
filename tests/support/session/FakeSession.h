#pragma once

#include "QuestionClicks.h"

#include "session/Session.h"
#include "session/SessionState.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

// The session a test hands a view controller: the real SessionState, every
// question and alert answered by button title through QuestionClicks, pages
// recorded instead of opened, and delayed steps run after the delay scaled
// down by delayScale (0: on the next turn of the event loop), in their order.
class FakeSession : public QObject, public Session {
    Q_OBJECT
public:
    explicit FakeSession(QObject *parent = nullptr);

    SessionState &state() override { return mState; }
    qint64 askUser(const QString &message, const QStringList &buttons) override;
    qint64 askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons) override;
    void showAlertAfterDaemonMessage(const QString &message, const QStringList &buttons,
                                     std::function<void()> afterAnswer = {}) override;
    void openPage(const QUrl &page) override { openedPages.append(page); }
    void afterDelay(int milliseconds, std::function<void()> step) override;

    QuestionClicks clicks{QuestionClicks::declining()};
    // Titles given with askUserWithTitle, in the order asked (null for askUser).
    QStringList titles;
    QList<QUrl> openedPages;
    double delayScale = 0.0;

private:
    SessionState mState;
};
