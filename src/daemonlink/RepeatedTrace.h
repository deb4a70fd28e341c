#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// One trace line per interval for a complaint that may come in floods (a
// daemon sending a million empty frames): the first is written at once, the
// ones after it within the interval are only counted, and the count is
// written in one line when the interval ends.
class RepeatedTrace : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 10000;

    // summary is the text of the counting line; %1 is the count.
    explicit RepeatedTrace(const QString &summary, QObject *parent = nullptr);

    void setInterval(int milliseconds) { mInterval.setInterval(milliseconds); }
    void note(const QString &text);
    // Complaints counted and not yet written.
    int pending() const { return mPending; }

private:
    void endInterval();

    QString mSummary;
    QTimer mInterval;
    int mPending = 0;
};
