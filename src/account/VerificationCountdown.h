#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The five-minute countdown of a verification code, shared by the two-step
// window and the trusted-device window: a tick each second, the time left
// as "mm:ss", and the expiry once no more than 0.9 s remain.
class VerificationCountdown : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kSeconds = 300;
    static constexpr double kExpiryMargin = 0.9;

    explicit VerificationCountdown(QObject *parent = nullptr);

    // Tests give their own time and call tick() themselves.
    void setClock(Clock clock) { mClock = std::move(clock); }

    // Starts a fresh 300 seconds from now.
    void start();
    void stop();
    bool isRunning() const { return mTimer.isActive(); }
    // The text of a fresh code: "05:00".
    static QString fullTime();
    // One second's work; the timer calls it.
    void tick();
    double elapsedSeconds() const { return mElapsed; }

signals:
    // The time left as "mm:ss".
    void ticked(const QString &remaining);
    void expired();

private:
    QDateTime now() const;

    Clock mClock;
    QTimer mTimer;
    QDateTime mStart;
    double mElapsed = 0;
};
