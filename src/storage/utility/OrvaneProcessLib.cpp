/*
 * Follows one child process through files rather than pipes. startProcess resets the state of the
 * last run and launches the child; a timer then calls readData, which takes new bytes from both
 * files through readSlice. The end of the child, or a failed start, arrives in onFinished, which
 * stops the timer and schedules cleanup to read the rest, delete the files and schedule the finish
 * message. The open file handles keep the read positions and the decoders the unfinished text, so
 * both belong to a single run.
 */
#include "storage/utility/OrvaneProcessLib.h"

#include "storage/utility/OrvaneProcessLibController.h"

#include "foundation/system/HCUtilityFiles.h"

namespace {

// The most read of a file in one turn of the event loop.
constexpr qint64 kSliceBytes = 256 * 1024;

} // namespace

OrvaneProcessLib::OrvaneProcessLib(OrvaneProcessLibController *controller, QObject *parent)
    : ChildProcessRunner(dynamic_cast<QObject *>(controller), parent)
    , mController(controller)
{
    mDataReadTimer.setInterval(1000);
    connect(&mDataReadTimer, &QTimer::timeout, this, &OrvaneProcessLib::readData);
}

OrvaneProcessLib::OrvaneProcessLib(OrvaneProcessLibController *controller, const QString &workingDirectory,
                                   const QProcessEnvironment &environment, const QStringList &arguments,
                                   QObject *parent)
    : OrvaneProcessLib(controller, parent)
{
    mWorkingDirectory = workingDirectory;
    setEnvironment(environment);
    mArguments = arguments;
}

void OrvaneProcessLib::setIntervalsMs(int readInterval, int settle)
{
    mDataReadTimer.setInterval(readInterval);
    mSettleMs = settle;
}

// Null once the base class reports the controller gone, so callers test the result before they
// send.
OrvaneProcessLibController *OrvaneProcessLib::controller() const
{
    return controllerGone() ? nullptr : mController;
}

void OrvaneProcessLib::startProcess()
{
    if (!mDataReadTimer.isActive())
        mDataReadTimer.start();
    mIsProcessingStage = true;
    // Switched on at each start, so setFinishCall(false) has an effect only when called after
    // startProcess.
    mShouldCallFinish = true;
    mTaskDidTerminate = false;
    mCumulativeSizeForSession = 0;
    mOutDecoder = UtilityLineDecoder();
    mErrDecoder = UtilityLineDecoder();
    // A closed handle makes the next read open the file by its path again, from the beginning.
    mFileHandle.close();
    mFileErrorHandle.close();

    QProcess *task = newTask([this](const QString &startFailure) { onFinished(startFailure); });
    // The output is taken from the files, so the child's own streams are discarded.
    task->setStandardOutputFile(QProcess::nullDevice());
    task->setStandardErrorFile(QProcess::nullDevice());
    if (!mWorkingDirectory.isEmpty())
        task->setWorkingDirectory(mWorkingDirectory);
    if (mHasEnvironment)
        task->setProcessEnvironment(mEnvironment);

    const QString program = mArguments.value(0);
    QStringList arguments = mArguments.mid(1);
    QString refusal;
    if (UtilityArgumentFile::carriesSecrets(arguments)) {
        const QString path = mArgumentFile.writeOwned(arguments, &refusal);
        arguments = QStringList{program, UtilityArgumentFile::optionFor(path)};
        if (path.isNull()) {
            // Ends like a child that could not start.
            mExitStatus = -1;
            markNotRun();
            // Queued, so that startProcess has returned before the controller hears of the
            // refusal; the usual path through onFinished and cleanup still ends the run.
            QMetaObject::invokeMethod(this, [this, refusal] { onFinished(refusal + QLatin1Char('\n')); },
                                      Qt::QueuedConnection);
            return;
        }
    }
    task->start(program, arguments);
}

void OrvaneProcessLib::onFinished(const QString &startFailure)
{
    if (mTaskDidTerminate)
        return;
    mTaskDidTerminate = true;
    if (!startFailure.isEmpty()) {
        if (OrvaneProcessLibController *owner = controller())
            owner->getErrorOfEngine(startFailure, this);
    }
    mDataReadTimer.stop();
    // The utility may still be flushing its files.
    laterForThisChild(mSettleMs, [this] { cleanup(); });
}

// With no path, or a file that cannot be opened yet, bytes stays empty and the next read tries
// again. An open file goes on from its last position.
void OrvaneProcessLib::readNewBytes(QFile &file, const QString &path, QByteArray *bytes)
{
    if (!file.isOpen()) {
        if (path.isEmpty())
            return;
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return;
    }
    *bytes = file.read(kSliceBytes);
}

void OrvaneProcessLib::readData()
{
    // A large backlog is read a slice per turn of the event loop, so that
    // the thread is never held for all of it at once.
    if (readSlice())
        laterForThisChild(0, [this] { readData(); });
}

bool OrvaneProcessLib::readSlice()
{
    QByteArray errorBytes;
    readNewBytes(mFileErrorHandle, mErrorDataFilePath, &errorBytes);
    const QString errorText = mErrDecoder.decode(errorBytes);
    watchError(errorText);
    if (!errorText.isEmpty()) {
        if (OrvaneProcessLibController *owner = controller())
            owner->getErrorOfEngine(errorText, this);
    }
    QByteArray outputBytes;
    readNewBytes(mFileHandle, mOutDataFilePath, &outputBytes);
    const QString lines = mOutDecoder.decode(outputBytes);
    watchOutput(lines);
    if (!lines.isEmpty()) {
        if (OrvaneProcessLibController *owner = controller())
            owner->updateProgressOfEngine(lines, this);
    }
    // A full slice means more may be waiting. With 600 KiB in a file the reads bring 256, 256 and
    // 88 KiB, so the third answers false; exactly 256 KiB costs one more read, which is empty.
    return errorBytes.size() == kSliceBytes || outputBytes.size() == kSliceBytes;
}

void OrvaneProcessLib::finishLastReads()
{
    OrvaneProcessLibController *owner = controller();
    const QString errorTail = mErrDecoder.flush();
    watchError(errorTail);
    if (!errorTail.isEmpty() && owner)
        owner->getErrorOfEngine(errorTail, this);
    // A last line without its line end is still a line.
    const QString outputTail = mOutDecoder.flush();
    watchOutput(outputTail);
    if (!outputTail.isEmpty() && owner)
        owner->updateProgressOfEngine(outputTail + QLatin1Char('\n'), this);
}

void OrvaneProcessLib::cleanup()
{
    // Comes back in later turns until both files are read to the end, because the decoders may be
    // flushed and the files deleted only after that.
    if (readSlice()) {
        laterForThisChild(0, [this] { cleanup(); });
        return;
    }
    finishLastReads();
    mFileHandle.close();
    mFileErrorHandle.close();
    if (mShouldCallFinish) {
        reportEndLater(mSettleMs, [this] {
            if (OrvaneProcessLibController *owner = controller())
                owner->processFinishedOfEngine(this);
        });
    }
    mIsProcessingStage = false;
    // The arguments and the folder belong to one run and must be set again before the next start;
    // the environment and the two file paths are kept.
    mArguments.clear();
    mWorkingDirectory.clear();
    mTaskDidTerminate = false;
    mArgumentFile.remove();
    HCUtility::removeFile(mOutDataFilePath);
    HCUtility::removeFile(mErrorDataFilePath);
}

// Stays true after the child has ended, until cleanup has read the rest.
bool OrvaneProcessLib::isRunning() const
{
    return childRunning() || mIsProcessingStage;
}
