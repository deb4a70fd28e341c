/*
 * Builds the panel's widgets on demand and turns what the owner pushes into texts, bar values and
 * visibility. The text setters first announce the raw text through fieldSet, then reach the
 * widgets through outlets(), which makes the view if there is none. Button presses change the
 * panel's own titles and go on to the delegate, if one is set. Some state lives in the widgets
 * themselves: a spinner that is not hidden means the file list is being prepared, and the Pause
 * button's title tells whether a press pauses or resumes. A job begins with onOperationStart,
 * which clears the last one's figures.
 */
#include "ui/ProgressViewController.h"

#include "ui/ProgressViewDelegateProtocol.h"
#include "ui/ProgressViewLevelIndicator.h"
#include "ui/SwatchButton.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "foundation/widgets/HCUtilityStyling.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The same blue as the border colour in themeShouldChanged, which is also set as a title colour
// there; change both together.
const QColor kTitleBlue(0, 113, 188);
const QString kThrottleKey = QStringLiteral("BandwidthThrottleKey");
// With either of these two keys showAutoPauseInformation shows the info button. The whole string
// is compared, so owners must pass exactly these to setBandwidthTrottleForKey.
const QString kIdleKey = QStringLiteral("BandwidthThrottleForIdleKey");
const QString kAutoPauseKey = QStringLiteral("BandwidthThrottleAutoPauseKey");

// The number a text starts with, as the daemon's percentages are read
// ("45", "45.5 %"); 0 when it starts with none.
double leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    bool point = false;
    // Takes digits and at most one point: "45.5 %" stops at the blank and gives 45.5, "1.2.3"
    // stops at the second point and gives 1.2.
    while (end < trimmed.size() && (trimmed[end].isDigit() || (!point && trimmed[end] == QLatin1Char('.')))) {
        point = point || trimmed[end] == QLatin1Char('.');
        ++end;
    }
    // An empty prefix or a lone sign does not convert, which gives the 0 for a text without a
    // number.
    return trimmed.left(end).toDouble();
}

// Plain text keeps a file name with angle brackets or ampersands from being read as markup. The
// parent owns the label.
QLabel *plainLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The Pause and Stop buttons' titles.
void setBlueTitle(QAbstractButton *button, const QString &title)
{
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(
        button, title, kTitleBlue, QStringLiteral("HelveticaNeue"), 13, Qt::AlignCenter, 34);
}

// Disabled as well as hidden, so the two states of a control stay in step.
void setShownAndEnabled(QWidget *widget, bool shown)
{
    widget->setHidden(!shown);
    widget->setEnabled(shown);
}

// What the panel says while the file list, and so the size, is not known.
QString preparingFileList()
{
    return HCLocalizedString(QStringLiteral("Preparing file list..."));
}

// A line of the panel with nothing to say is not there.
void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setHidden(text.isEmpty());
}

} // namespace

// The panel's view: the box and every field, laid out top to bottom.
struct ProgressViewController::Outlets : QFrame {
    // The QFrame base is complete before these initialisers run, so "this" can already serve as
    // parent. Through their parents all these widgets are deleted with the panel.
    QLabel *status = plainLabel(this, QStringLiteral("mProceesStatus"));
    QPushButton *hide = new QPushButton(this);
    QLabel *filePath = plainLabel(this, QStringLiteral("mFilePath"));
    QProgressBar *bar = new QProgressBar(this);
    QLabel *percentage = plainLabel(this, QStringLiteral("mPercentageText"));
    QProgressBar *spinner = new QProgressBar(this);
    QLabel *preparing = plainLabel(this, QStringLiteral("mFilesPreparingTextLabel"));
    // Declared before the labels it is parent to: members are initialised in declaration order,
    // and a label placed above it would be given an uninitialised pointer.
    QWidget *statusRow = new QWidget(this);
    QLabel *elapsed = plainLabel(statusRow, QStringLiteral("mElapsedTime"));
    QLabel *estimated = plainLabel(statusRow, QStringLiteral("mEstimatedTime"));
    // Has to stay above its four labels for the same reason as statusRow.
    QWidget *dedupRow = new QWidget(this);
    QLabel *elapsedDedup = plainLabel(dedupRow, QStringLiteral("mElapsedTime_Dedup"));
    QLabel *estimatedDedup = plainLabel(dedupRow, QStringLiteral("mEstimatedTime_Dedup"));
    QLabel *completed = plainLabel(dedupRow, QStringLiteral("mCompletedFiles"));
    QLabel *remaining = plainLabel(dedupRow, QStringLiteral("mRemaingFiles"));
    // A child of the panel itself, so showRows, which switches the two rows, leaves it alone.
    QLabel *elapsedNetworkDrive = plainLabel(this, QStringLiteral("mElapsedTime_NetworkDrive"));
    QLabel *speed = plainLabel(this, QStringLiteral("mSpeedText"));
    QLabel *message = plainLabel(this, QStringLiteral("mMessage"));
    QLabel *progressText = plainLabel(this, QStringLiteral("mProgressText"));
    QLabel *bandwidthLabel = plainLabel(this, QStringLiteral("mBandwidthLabel"));
    QSlider *slider = new QSlider(Qt::Horizontal, this);
    QLabel *bandwidthValue = plainLabel(this, QStringLiteral("mBandwidthThrottingValue"));
    QPushButton *autoPauseInfo = new QPushButton(QStringLiteral("i"), this);
    QPushButton *bandwidthHelp = new QPushButton(QStringLiteral("?"), this);
    QPushButton *autoPauseButton = new QPushButton(this);
    ProgressViewLevelIndicator *level = new ProgressViewLevelIndicator(this);
    SwatchButton *pause = new SwatchButton(QStringLiteral("Pause"), this);
    SwatchButton *stop = new SwatchButton(QStringLiteral("Stop"), this);

    // What displayBandWidthThrottle shows and hides together.
    QList<QWidget *> bandwidthControls() const { return {bandwidthValue, bandwidthLabel, bandwidthHelp, slider}; }

    Outlets()
    {
        // The style sheet in themeShouldChanged selects the frame by this name; renaming it here
        // alone would lose the border and background.
        setObjectName(QStringLiteral("ProgressView"));
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        hide->setObjectName(QStringLiteral("hideProgressBtn"));
        hide->setFlat(true);
        hide->setText(QStringLiteral("\u25B4"));
        hide->setToolTip(QStringLiteral("Hide"));
        hide->setAccessibleName(QObject::tr("Hide progress"));
        bar->setObjectName(QStringLiteral("mHorizontalProgressIndicator"));
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        spinner->setObjectName(QStringLiteral("mProgressIndicator"));
        // An empty range makes a QProgressBar show its busy animation instead of a share.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(120);
        statusRow->setObjectName(QStringLiteral("mProgressStatusView"));
        dedupRow->setObjectName(QStringLiteral("mProgressStatusView_Dedup"));
        slider->setObjectName(QStringLiteral("mBandwidthThrottlingSlider"));
        slider->setAccessibleName(QObject::tr("Bandwidth throttle"));
        slider->setRange(0, 100);
        autoPauseInfo->setObjectName(QStringLiteral("mAlertToolTipForAutoPause"));
        bandwidthHelp->setObjectName(QStringLiteral("mBandwidthHelpButton"));
        autoPauseButton->setObjectName(QStringLiteral("mAutoPauseButton"));
        bandwidthHelp->setAccessibleName(QObject::tr("Bandwidth help"));
        autoPauseButton->setAccessibleName(QObject::tr("Automatic pause"));
        level->setObjectName(QStringLiteral("mLevelIndicator"));
        pause->setObjectName(QStringLiteral("mPauseButton"));
        stop->setObjectName(QStringLiteral("mStopButton"));
        for (QPushButton *button : {static_cast<QPushButton *>(pause), static_cast<QPushButton *>(stop)})
            button->setMinimumSize(96, 28);
        filePath->setWordWrap(false);
        // An explicit minimum replaces the label's own size hint as the lower limit, so a long
        // path is cut off rather than forcing the panel wider.
        filePath->setMinimumWidth(1);
        message->setWordWrap(true);
        QFont bold = status->font();
        bold.setBold(true);
        status->setFont(bold);
        bandwidthLabel->setText(QStringLiteral("Bandwidth"));
        // Outlets of the layout that no code writes.
        progressText->hide();
        autoPauseButton->hide();
        level->hide();

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->addWidget(status, 1);
        top->addWidget(hide);
        column->addLayout(top);
        column->addWidget(filePath);
        // The bar and the spinner with its label share this row. Hidden widgets take no room in a
        // layout, so whichever is shown gets the width.
        auto *barRow = new QHBoxLayout;
        barRow->addWidget(bar, 1);
        barRow->addWidget(percentage);
        barRow->addWidget(spinner);
        barRow->addWidget(preparing, 1);
        column->addLayout(barRow);
        // The row is a widget with a layout of its own, not a bare layout, so showRows can hide
        // everything in it with one call.
        auto *standard = new QHBoxLayout(statusRow);
        standard->setContentsMargins(0, 0, 0, 0);
        standard->addWidget(elapsed);
        standard->addStretch(1);
        standard->addWidget(estimated);
        column->addWidget(statusRow);
        // Two by two: the times above, the file counts below.
        auto *dedup = new QGridLayout(dedupRow);
        dedup->setContentsMargins(0, 0, 0, 0);
        dedup->addWidget(elapsedDedup, 0, 0);
        dedup->addWidget(estimatedDedup, 0, 1);
        dedup->addWidget(completed, 1, 0);
        dedup->addWidget(remaining, 1, 1);
        column->addWidget(dedupRow);
        column->addWidget(elapsedNetworkDrive);
        column->addWidget(speed);
        column->addWidget(message);
        column->addWidget(progressText);
        column->addWidget(level);
        auto *bandwidth = new QHBoxLayout;
        bandwidth->addWidget(bandwidthLabel);
        bandwidth->addWidget(slider, 1);
        bandwidth->addWidget(bandwidthValue);
        bandwidth->addWidget(autoPauseInfo);
        bandwidth->addWidget(bandwidthHelp);
        bandwidth->addWidget(autoPauseButton);
        column->addLayout(bandwidth);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(pause);
        buttons->addWidget(stop);
        column->addLayout(buttons);
    }
};

ProgressViewController::ProgressViewController(QObject *parent)
    : OVViewController(QStringLiteral("ProgressView"), parent)
{
}

QWidget *ProgressViewController::loadView()
{
    mOutlets = new Outlets;
    // The setup below calls outlets() through viewWillAppear. Without this flag that would ask for
    // view() again while the view is still being made.
    mBuilding = true;
    connect(mOutlets->pause, &QPushButton::clicked, this, &ProgressViewController::pause);
    connect(mOutlets->stop, &QPushButton::clicked, this, &ProgressViewController::stop);
    connect(mOutlets->hide, &QPushButton::clicked, this, &ProgressViewController::toggle);
    connect(mOutlets->slider, &QSlider::valueChanged, this, &ProgressViewController::bandwidthThrottleVaclueChange);
    connect(mOutlets->autoPauseButton, &QPushButton::clicked, this, &ProgressViewController::autoPause);
    awakeFromNib();
    // Comes after awakeFromNib, which hides the dedup row, so that a choice made before this
    // build, or for an earlier view, is the one that holds.
    if (mDedupRowsAsked)
        showRows(*mDedupRowsAsked);
    mBuilding = false;
    return mOutlets;
}

// The way to the widgets for everything outside the build. A method that uses mOutlets directly
// must have called this first, or checked isViewLoaded(), since the pointer is null before the
// first build.
ProgressViewController::Outlets &ProgressViewController::outlets()
{
    // The view is rebuilt when a window that held it has deleted it.
    if (!mBuilding)
        view();
    return *mOutlets;
}

// Runs inside loadView with mBuilding set, so the calls it makes to outlets() return the new
// widgets directly.
void ProgressViewController::awakeFromNib()
{
    mOutlets->pause->setToolTip(QStringLiteral("Pause"));
    mOutlets->stop->setToolTip(QStringLiteral("Stop operation"));
    mOutlets->percentage->clear();
    mOutlets->status->clear();
    mOutlets->preparing->clear();
    mOutlets->stop->setCornerRadius(3);
    // The panel starts idle: no spinner, the bandwidth controls off until
    // an owner turns them on.
    mOutlets->spinner->hide();
    mOutlets->preparing->hide();
    mOutlets->autoPauseInfo->hide();
    for (QWidget *control : mOutlets->bandwidthControls())
        setShownAndEnabled(control, false);
    mOutlets->dedupRow->hide();
    mOutlets->elapsedNetworkDrive->hide();
    // These lines stay out of the layout until their setter brings a text.
    for (QLabel *line : {mOutlets->filePath, mOutlets->elapsed, mOutlets->estimated, mOutlets->speed, mOutlets->message})
        line->hide();
    viewWillAppear();
}

// Safe to repeat on a built panel: the Pause button's title is not touched, so a paused job goes
// on reading "Resume".
void ProgressViewController::viewWillAppear()
{
    setupButtonUI();
    themeShouldChanged();
}

// --- Display operations ---

void ProgressViewController::setElapsedTime(const QString &text)
{
    emit fieldSet(QStringLiteral("elapsed"), text);
    const QString shown = TextFormat::fill(HCLocalizedString(QStringLiteral("Elapsed Time: %@")), {text});
    // The caption is part of the text even when the time is empty, so this call reveals the line;
    // onOperationStart hides it again.
    setLine(outlets().elapsed, shown);
    // Both other labels get the time whether they are on screen or not, so switching rows shows
    // the current figure. Their visibility is decided by showRows and the owners.
    mOutlets->elapsedDedup->setText(shown);
    mOutlets->elapsedNetworkDrive->setText(shown);
}

void ProgressViewController::setEstimatedTime(const QString &text)
{
    emit fieldSet(QStringLiteral("estimated"), text);
    const QString shown = TextFormat::fill(HCLocalizedString(QStringLiteral("Estimated Time: %@")), {text});
    // Shown and hidden like the elapsed time, but with a twin in the dedup row only.
    setLine(outlets().estimated, shown);
    mOutlets->estimatedDedup->setText(shown);
}

void ProgressViewController::setRemaingFiles(const QString &text)
{
    emit fieldSet(QStringLiteral("remaining"), text);
    // Plain setText, not setLine: this label comes and goes with the whole dedup row.
    outlets().remaining->setText(TextFormat::fill(HCLocalizedString(QStringLiteral("Remaining Files: %@")), {text}));
}

void ProgressViewController::setCompletedFiles(const QString &text)
{
    emit fieldSet(QStringLiteral("completed"), text);
    outlets().completed->setText(TextFormat::fill(HCLocalizedString(QStringLiteral("Completed Files: %@")), {text}));
}

void ProgressViewController::setMessage(const QString &text)
{
    emit fieldSet(QStringLiteral("message"), text);
    setLine(outlets().message, text);
}

void ProgressViewController::setFilePath(const QString &text)
{
    emit fieldSet(QStringLiteral("file"), text);
    Outlets &o = outlets();
    setLine(o.filePath, text);
    // A path ends the preparing state, even an empty one: from here on setSpeedtext and
    // setProgressStatus write to their labels again.
    o.spinner->hide();
    o.preparing->hide();
    // startIndeterminateProgressIndicator may have hidden the bar; an actual path brings it back.
    if (!text.isEmpty())
        o.bar->show();
}

// Label and bar are fed separately from one text: "45.5 %" puts the bar at 45, and "130" puts it
// at 100.
void ProgressViewController::setPercentage(const QString &text)
{
    emit fieldSet(QStringLiteral("percentage"), text);
    Outlets &o = outlets();
    // Equal ends are the busy state that showSizeUnknown sets; there is no flag for it besides the
    // range.
    if (o.bar->maximum() == o.bar->minimum()) {
        // The size is known now: the bar measures again.
        o.bar->setRange(0, 100);
        // Takes away the "Preparing file list..." words. A percentage below 1 writes no text
        // further down, so they would otherwise stay.
        o.percentage->clear();
    }
    QString digits = text;
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('%'));
    // The number is cut to a whole one for this test: "0.9" becomes 0 and leaves the label as it
    // is, while "1.2" is written.
    if (static_cast<long long>(leadingNumber(digits)) > 0)
        o.percentage->setText(TextFormat::fill(QStringLiteral("%@ %%"), {text}));
    // The bar ignores a value outside its range and would stay where it was
    // while the text beside it moved on.
    o.bar->setValue(static_cast<int>(std::clamp(leadingNumber(text), 0.0, 100.0)));
}

void ProgressViewController::setSpeedtext(const QString &text)
{
    emit fieldSet(QStringLiteral("speed"), text);
    // The text is dropped, not kept for later; the label changes with the first push after
    // preparing has ended.
    if (isPreparingFileList())
        return;
    QString shown = text;
    // The owner's text arrives with this phrase inside it, so only the phrase is translated and
    // the figures around it stay.
    shown.replace(QStringLiteral("out of"), HCLocalizedString(QStringLiteral("out of")));
    setLine(mOutlets->speed, shown);
}

void ProgressViewController::setProgressStatus(const QString &text)
{
    emit fieldSet(QStringLiteral("status"), text);
    if (isPreparingFileList())
        return;
    // Not setLine: the status label holds the stretch beside the Hide button, so it keeps its
    // place even when empty.
    mOutlets->status->setText(text);
}

bool ProgressViewController::isPreparingFileList()
{
    // isHidden reads the spinner's own flag, not whether it is on screen. The answer therefore
    // holds while the panel sits in a tab that is not showing, where isVisible would be false.
    return !outlets().spinner->isHidden();
}

void ProgressViewController::startIndeterminateProgressIndicator()
{
    emit fieldSet(QStringLiteral("spinner"), QStringLiteral("start"));
    Outlets &o = outlets();
    // setProgressStatus writes nothing while the spinner is up, so an old status would stay on
    // display if it were not cleared here.
    o.status->clear();
    o.bar->hide();
    o.spinner->show();
    o.spinner->update();
    // Its words are put in by onOperationStart, which has to come first; awakeFromNib leaves the
    // label empty.
    o.preparing->show();
}

void ProgressViewController::stopIndeterminateProgressIndicator()
{
    emit fieldSet(QStringLiteral("spinner"), QStringLiteral("stop"));
    Outlets &o = outlets();
    // The bar returns with the range and value it had, still busy if the size is unknown. Status
    // and speed texts dropped in the meantime are not replayed.
    o.bar->show();
    o.spinner->hide();
    o.preparing->hide();
}

void ProgressViewController::showSizeUnknown()
{
    const QString word = preparingFileList();
    emit fieldSet(QStringLiteral("sizeUnknown"), word);
    Outlets &o = outlets();
    // The empty range makes the bar busy and is also the mark setPercentage looks for. The spinner
    // stays as it was, so this alone does not hold back speed or status.
    o.bar->setRange(0, 0);
    o.percentage->setText(word);
}

// Resets the figures, the bar and the buttons. The status, the message, the spinner and the
// bandwidth controls keep what they had.
void ProgressViewController::onOperationStart()
{
    // Emitted before the fields are cleared, so a directly connected slot that reads them still
    // finds the last job's texts.
    emit operationStarted();
    Outlets &o = outlets();
    mIsStopped = false;
    // The last job may have ended with its size unknown; without the range the bar would stay
    // busy.
    o.bar->setRange(0, 100);
    o.bar->setValue(0);
    for (QLabel *label : {o.speed, o.estimated, o.elapsed, o.filePath})
        setLine(label, QString());
    o.preparing->setText(preparingFileList());
    // Both buttons stay away until the owner brings them back with setHiddenStopButton and
    // setHiddenPauseButton.
    o.stop->hide();
    o.pause->hide();
    o.percentage->clear();
    // A job that ended while paused would otherwise hand "Resume" on to the next one.
    resumeToPause();
    // Cleared but not hidden: these labels are shown with the dedup row or by an owner, not by
    // having a text.
    for (QLabel *label : {o.estimatedDedup, o.elapsedDedup, o.remaining, o.completed, o.elapsedNetworkDrive})
        label->clear();
}

void ProgressViewController::setHiddenStopButton(bool hidden)
{
    emit fieldSet(QStringLiteral("stopHidden"), hidden ? QStringLiteral("yes") : QStringLiteral("no"));
    outlets().stop->setHidden(hidden);
}

void ProgressViewController::setHiddenPauseButton(bool hidden)
{
    emit fieldSet(QStringLiteral("pauseHidden"), hidden ? QStringLiteral("yes") : QStringLiteral("no"));
    outlets().pause->setHidden(hidden);
}

bool ProgressViewController::pauseButtonReadsResume() const
{
    // The state is the button's title, as the daemon's reports set it.
    return isViewLoaded() && !mOutlets->pause->text().contains(QLatin1String("Pause"));
}

// The owner's report, not a press: the delegate is not called, so an owner may send this from
// inside pauseProcess or resumeProcess.
void ProgressViewController::ongoingpause(bool paused)
{
    emit fieldSet(QStringLiteral("ongoingpause"), paused ? QStringLiteral("yes") : QStringLiteral("no"));
    if (paused)
        pauseToResume();
    else
        resumeToPause();
    // Set after the title, because styling the title also changes the tool tip.
    outlets().pause->setToolTip(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    refreshView();
    themeShouldChanged();
}

// Changes the button without telling the delegate. Callers that want their own tool tip set it
// afterwards, as pause() and ongoingpause do.
void ProgressViewController::pauseToResume()
{
    setBlueTitle(outlets().pause, QStringLiteral("Resume"));
}

void ProgressViewController::resumeToPause()
{
    setBlueTitle(outlets().pause, QStringLiteral("Pause"));
}

void ProgressViewController::setupButtonUI()
{
    setBlueTitle(outlets().stop, QStringLiteral("Stop"));
    // The title's tool tip gives way to the button's own.
    mOutlets->stop->setToolTip(QStringLiteral("Stop operation"));
}

void ProgressViewController::renderPauseTitle()
{
    SwatchButton *button = outlets().pause;
    // Styling the title replaces the tool tip, so the present one is saved here and put back
    // below.
    const QString tip = button->toolTip();
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(
        button, HCLocalizedString(button->text()), kTitleBlue, QStringLiteral("Helvetica"), 13, Qt::AlignCenter, 34);
    button->setToolTip(tip);
}

void ProgressViewController::showAutoPauseInformation()
{
    // Depends on the key alone. Before an owner has set one the key is empty, matches neither, and
    // the info button stays hidden.
    const bool shown = mCurrentBandWidthKeyValue == kIdleKey || mCurrentBandWidthKeyValue == kAutoPauseKey;
    setShownAndEnabled(outlets().autoPauseInfo, shown);
}

void ProgressViewController::setBandwidthTrottleForKey(int value, const QString &key)
{
    // One field carries both parts, the key first, as in "BandwidthThrottleForIdleKey 40".
    emit fieldSet(QStringLiteral("bandwidth"), QStringLiteral("%1 %2").arg(key).arg(value));
    Outlets &o = outlets();
    {
        // Set by the owner, not moved by the user: nothing to report.
        const QSignalBlocker quiet(o.slider);
        o.slider->setValue(value);
    }
    // Stored before the next call, which reads it to decide on the info button.
    mCurrentBandWidthKeyValue = key;
    showAutoPauseInformation();
    // With the slider's signals blocked, bandwidthThrottleVaclueChange does not run, so the label
    // has to be written here.
    o.bandwidthValue->setText(QStringLiteral("%1 %").arg(value));
}

void ProgressViewController::displayBandWidthThrottle(bool show)
{
    Outlets &o = outlets();
    // The info button is not among bandwidthControls and does not follow the show argument.
    showAutoPauseInformation();
    for (QWidget *control : o.bandwidthControls())
        setShownAndEnabled(control, show);
}

void ProgressViewController::progressStatuViewHideShow()
{
    // The rows are chosen for the owner the panel has now; a panel not
    // built yet shows them when it is: handed to the Backup tab at start, it
    // is built only when first shown, not before the window's first paint.
    const bool dedupRow = HCUtility::isDedupServer() && mDelegateObject && mDelegateObject->isOnlineBackupView();
    // Kept for a built panel too, so that a rebuilt view gets the same row.
    mDedupRowsAsked = dedupRow;
    if (isViewLoaded())
        showRows(dedupRow);
}

// Needs a built view and uses mOutlets directly, as loadView calls it during the build. Exactly
// one of the two rows is left unhidden.
void ProgressViewController::showRows(bool dedupRow)
{
    mOutlets->statusRow->setHidden(dedupRow);
    mOutlets->dedupRow->setHidden(!dedupRow);
}

void ProgressViewController::refreshView()
{
    // The enclosing feature view, a few levels up.
    QWidget *widget = outlets().window();
    widget->update();
}

void ProgressViewController::setHidden(bool hidden)
{
    // Goes through outlets(), so even hiding builds a panel that does not exist yet.
    outlets().setHidden(hidden);
}

void ProgressViewController::themeChanged()
{
    themeShouldChanged();
}

void ProgressViewController::themeShouldChanged()
{
    HCUtilityStyling::systemAppearanceIsDarkMode();
    Outlets &o = outlets();
    const QColor background(234, 240, 244);
    const QColor alternate(169, 214, 244);
    const QColor border(0, 113, 188);
    for (SwatchButton *button : {o.stop, o.pause}) {
        button->setSwatches(background, alternate, 3);
        button->setBorder(border, 1.0);
        button->setTitleColor(border);
    }
    // The selector keeps the border and background to this frame; a rule without it would pass
    // down to the child widgets as well.
    o.setStyleSheet(QStringLiteral("QFrame#ProgressView { border: 1px solid rgb(130, 154, 179); "
                                   "background-color: rgb(234, 240, 244); }"));
}

// --- Button actions ---

void ProgressViewController::toggle()
{
    if (!mDelegateObject)
        return;
    // The online backup view hears this first and the request to hide second.
    if (mDelegateObject->isOnlineBackupView())
        mDelegateObject->setIsCustomBtnTap(false);
    mDelegateObject->toggleProgressView(this, true);
}

void ProgressViewController::pause()
{
    SwatchButton *button = outlets().pause;
    if (button->text().contains(QLatin1String("Pause"))) {
        // Title and tip change before the delegate is called, so an ongoingpause sent back from
        // within pauseProcess has the last word.
        pauseToResume();
        button->setToolTip(QStringLiteral("Resume"));
        if (mDelegateObject)
            mDelegateObject->pauseProcess(this);
    } else {
        // Titled first: an owner that cannot resume says so by titling it back.
        resumeToPause();
        button->setToolTip(QStringLiteral("Pause"));
        if (mDelegateObject)
            mDelegateObject->resumeProcess(this);
    }
    // Runs after the delegate, so it translates and styles whichever title the owner has left on
    // the button.
    renderPauseTitle();
    refreshView();
}

void ProgressViewController::stop()
{
    // Set before the delegate is told, so an owner that asks isStopped() inside stopProcess gets
    // true.
    mIsStopped = true;
    // Stop can be pressed while paused; the button then goes back to offering "Pause".
    resumeToPause();
    if (mDelegateObject)
        mDelegateObject->stopProcess(this);
    themeShouldChanged();
}

void ProgressViewController::bandwidthThrottleVaclueChange(int value)
{
    // Called for each change of the slider's value, by mouse, keys or code, except those
    // setBandwidthTrottleForKey makes with the signals blocked.
    if (mDelegateObject)
        mDelegateObject->sendBandwidthchaged(value);
    outlets().bandwidthValue->setText(QStringLiteral("%1 %").arg(value));
}

// --- Outlets ---

QLabel *ProgressViewController::mProceesStatus() { return outlets().status; }
// These accessors build the panel when there is none. Ask again rather than keep the pointer,
// since a rebuilt view has new widgets.
QLabel *ProgressViewController::mFilePath() { return outlets().filePath; }
QLabel *ProgressViewController::mElapsedTime() { return outlets().elapsed; }
QLabel *ProgressViewController::mEstimatedTime() { return outlets().estimated; }
QLabel *ProgressViewController::mPercentageText() { return outlets().percentage; }
QLabel *ProgressViewController::mSpeedText() { return outlets().speed; }
QLabel *ProgressViewController::mMessage() { return outlets().message; }
QLabel *ProgressViewController::mFilesPreparingTextLabel() { return outlets().preparing; }
QLabel *ProgressViewController::mBandwidthThrottingValue() { return outlets().bandwidthValue; }
QLabel *ProgressViewController::mBandwidthLabel() { return outlets().bandwidthLabel; }
QWidget *ProgressViewController::mProgressStatusView() { return outlets().statusRow; }
QWidget *ProgressViewController::mProgressStatusView_Dedup() { return outlets().dedupRow; }
QProgressBar *ProgressViewController::mHorizontalProgressIndicator() { return outlets().bar; }
// Showing or hiding the spinner through this pointer also switches isPreparingFileList, and with
// it whether speed and status are written.
QProgressBar *ProgressViewController::mProgressIndicator() { return outlets().spinner; }
QSlider *ProgressViewController::mBandwidthThrottlingSlider() { return outlets().slider; }
QPushButton *ProgressViewController::mAlertToolTipForAutoPause() { return outlets().autoPauseInfo; }
QPushButton *ProgressViewController::mBandwidthHelpButton() { return outlets().bandwidthHelp; }
// A title set through this pointer also changes what pauseButtonReadsResume answers and what the
// next press does.
SwatchButton *ProgressViewController::mPauseButton() { return outlets().pause; }
SwatchButton *ProgressViewController::mStopButton() { return outlets().stop; }
QPushButton *ProgressViewController::hideProgressBtn() { return outlets().hide; }
// The root widget itself, the parent of the fields and rows.
QFrame *ProgressViewController::progressViewBox() { return &outlets(); }
ProgressViewLevelIndicator *ProgressViewController::mLevelIndicator() { return outlets().level; }
QLabel *ProgressViewController::mElapsedTime_Dedup() { return outlets().elapsedDedup; }
QLabel *ProgressViewController::mEstimatedTime_Dedup() { return outlets().estimatedDedup; }
QLabel *ProgressViewController::mCompletedFiles() { return outlets().completed; }
QLabel *ProgressViewController::mRemaingFiles() { return outlets().remaining; }
// Hidden when the view is built, and not shown by any setter here: an owner has to show it.
QLabel *ProgressViewController::mElapsedTime_NetworkDrive() { return outlets().elapsedNetworkDrive; }
