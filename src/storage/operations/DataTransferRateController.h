#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QString>
#include <QStringList>

class DataTransferRateView;

// The bandwidth test: runs the transfer utility's upload or download rate
// test and shows the speed in megabits per second and the time one gigabyte
// would take. One instance per process; the window registers itself as its
// view. A new test replaces a running one. Main thread only.
class DataTransferRateController : public ZarnUtilityOperation {
    Q_OBJECT
public:
    enum class Test { Upload, Download };

    static DataTransferRateController *sharedController();

    // Not owned; a QObject view that is gone is not called.
    void setView(DataTransferRateView *view);
    DataTransferRateView *view() const;

    void getUploadTransferRate() { getUploadRate(); }
    void getDownloadTransferRate() { getDownloadRate(); }
    void getUploadRate();
    void getDownloadRate();
    // The user closed the window: a running test is stopped and ends silently.
    void closeWindow();

    void zarnTaskFinished(OVCommandExcecuter *runner) override;

    bool isClosed() const { return mIsClosed; }
    bool isTestRunning() const { return isRunning(); }
    OVCommandExcecuter *commandExecuter() const { return runner(); }

    // --- texts, pure ---
    // The rate text's number: the text without its 4-character unit.
    static double rateNumber(const QString &rate);
    // "It will take" time for one gigabyte ("8 mins 32 sec", "291 hours 16 mins").
    static QString calulateTimePerGBForSpeed(const QString &rate);
    // "16.00 Mb/sec" for "2.00 mb/s"; a rate without a known unit gives 0.
    static QString speedTextForRate(const QString &rate);
    // The sentence under the speed.
    static QString timeTextForRate(const QString &rate, Test test);
    // "%1.2f Kb/sec" of the number times 8 (8 when it is not above 0).
    static QString calculateDataRate(const QString &number);
    // The alert for the utility's error text.
    static QString alertMessageForError(const QString &errorText);
    // The last rate of the output lines; null when none carries one.
    static QString lastRateInOutput(const QString &output);

    // The download test's command line (the upload one comes from the
    // argument builder).
    static QStringList downloadArguments();
    static QStringList uploadArguments();

private:
    explicit DataTransferRateController(QObject *parent = nullptr);
    void startTest(Test test);
    void finishWithAlert(const QString &message);
    void finishSilently();

    DelegatePointer<DataTransferRateView> mView;
    Test mTest = Test::Upload;
    bool mIsClosed = false;
};
