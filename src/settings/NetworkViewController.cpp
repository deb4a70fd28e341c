/*
 * Runs the bandwidth pane: a switch and two sliders over values kept in the daemon's preferences
 * file, one value for use and one for idle time with auto-pause on, a single throttle value with
 * it off. loadPrefrences brings the file into the controls; savePreferences writes them back and
 * passes any resulting message to the daemon. mDaemonFileDate holds the file date last noted, by
 * which updateBandwidthTrottle decides whether to reload. The pane fills its sliders with their
 * signals blocked, so that dirtied stands for a change by the user.
 */
#include "settings/NetworkViewController.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/DictionaryFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "ui/QuietChange.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// A missing file gives an invalid date. Two invalid dates compare equal, so a file that stays
// absent causes no reload.
QDateTime modificationDate()
{
    return QFileInfo(BandwidthPreferences::path()).lastModified();
}

// The account the values belong to: the signed-in one, else the last one
// signed in.
QString accountName()
{
    const QString user = User::sharedUser()->UserName();
    if (!user.isEmpty())
        return user;
    const QVariantMap last = platform::PropertyList::readDictionary(
        SessionValues::keyPath(QStringLiteral("LastUserLoginDetailsFilePath")));
    return last.value(QStringLiteral("OrvaneUsername")).toString();
}

QSlider *percentSlider(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, 100);
    return slider;
}

} // namespace

NetworkViewController::NetworkViewController(QObject *parent)
    : OVViewController(QStringLiteral("NetworkView"), parent)
{
    // Builds the widgets now; the other methods use them without a null check.
    view();
}

QWidget *NetworkViewController::loadView()
{
    auto *pane = new QWidget;
    pane->setObjectName(nibName());
    mTitle = new QLabel(HCLocalizedString(QStringLiteral("Bandwidth Throttle")), pane);
    mLockIcon = new QLabel(pane);
    mLockIcon->setObjectName(QStringLiteral("lock_new"));
    mLockIcon->setToolTip(HCLocalizedString(QString::fromLatin1(AdminLocks::kLockedToolTip)));
    mSwitch = new QCheckBox(HCLocalizedString(QStringLiteral("Auto-pause")), pane);
    mInUseText = new QLabel(pane);
    mMainSlider = percentSlider(pane);
    mMainValue = new QLabel(pane);
    mNotInUseText = new QLabel(HCLocalizedString(QStringLiteral("Mac not in use")), pane);
    mIdleSlider = percentSlider(pane);
    mIdleValue = new QLabel(pane);
    mPercentage = new QLabel(QStringLiteral("%"), pane);
    mSave = new QPushButton(HCLocalizedString(QStringLiteral("Save")), pane);
    mSave->setProperty("image", QStringLiteral("button.png"));

    auto *title = new QHBoxLayout;
    title->addWidget(mTitle);
    title->addWidget(mLockIcon);
    title->addStretch();
    auto *grid = new QGridLayout;
    grid->addWidget(mInUseText, 0, 0);
    grid->addWidget(mMainSlider, 0, 1);
    grid->addWidget(mMainValue, 0, 2);
    grid->addWidget(mNotInUseText, 1, 0);
    grid->addWidget(mIdleSlider, 1, 1);
    grid->addWidget(mIdleValue, 1, 2);
    grid->addWidget(mPercentage, 1, 3);
    auto *layout = new QVBoxLayout(pane);
    layout->addLayout(title);
    layout->addWidget(mSwitch);
    layout->addLayout(grid);
    layout->addWidget(mSave, 0, Qt::AlignRight);
    layout->addStretch();

    // The switch acts on its state change, so that a keyboard or a screen
    // reader turns it as a click does; the pane's own changes are quiet.
    connect(mSwitch, &QCheckBox::toggled, this, &NetworkViewController::autoPase);
    // Each slider is named by the label beside it.
    mInUseText->setBuddy(mMainSlider);
    mNotInUseText->setBuddy(mIdleSlider);
    // The pane's own settings of the sliders are made with their signals
    // blocked: what arrives here is the user's.
    connect(mMainSlider, &QSlider::valueChanged, this, &NetworkViewController::bandwidthThrottleVaclueChange);
    connect(mIdleSlider, &QSlider::valueChanged, this, &NetworkViewController::bandwidthThrottleIdleVaclueChange);
    connect(mSave, &QPushButton::clicked, this, &NetworkViewController::saveSetting);
    // Only the bandwidth window has a Save of its own; the settings pane
    // saves with its own button. The view goes back and forth between them.
    mSave->hide();
    mLockIcon->hide();
    pane->installEventFilter(this);
    return pane;
}

// Moving the pane to another window changes which window hosts it, so the Save button is decided
// anew on a new parent and on each show. isViewLoaded comes first so that an early event does not
// make view() start loading. The event itself goes on to the base class.
bool NetworkViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        mSave->setVisible(qobject_cast<QDialog *>(view()->window()) != nullptr);
    return OVViewController::eventFilter(watched, event);
}

void NetworkViewController::setMainValue(qint64 value)
{
    const QSignalBlocker blocker(mMainSlider);
    mMainSlider->setValue(int(value));
    mMainValue->setText(QString::number(value));
}

void NetworkViewController::setIdleValue(qint64 value)
{
    const QSignalBlocker blocker(mIdleSlider);
    mIdleSlider->setValue(int(value));
    mIdleValue->setText(QString::number(value));
}

void NetworkViewController::show(const BandwidthPreferences::Values &values)
{
    QuietChange::setChecked(mSwitch, values.autoPause);
    mIdleSlider->setEnabled(values.autoPause);
    ResetUIOnAutoPuase(values.autoPause);
    if (values.autoPause) {
        setIdleValue(values.idle);
        setMainValue(values.inUse);
    } else {
        setMainValue(values.throttle);
    }
}

// throttle and inUse both come from the main label, as one slider serves both modes. The label
// keeps a value as given while the slider is held to 0 to 100: after setMainValue(150) the slider
// stands at 100 and 150 is returned here. The idle value comes from its slider and is therefore
// within the range.
BandwidthPreferences::Values NetworkViewController::shownValues() const
{
    BandwidthPreferences::Values values;
    values.autoPause = mSwitch->isChecked();
    values.throttle = mMainValue->text().toLongLong();
    values.inUse = mMainValue->text().toLongLong();
    values.idle = mIdleSlider->value();
    return values;
}

// Returns an empty string on success, else the error text, which is also traced.
QString NetworkViewController::writeFile(const QVariantMap &content)
{
    QString error;
    if (DictionaryFile::write(BandwidthPreferences::path(), content, &error))
        return QString();
    trace(QStringLiteral("The bandwidth settings were not written: %1").arg(error));
    return error;
}

void NetworkViewController::loadPrefrences()
{
    const BandwidthPreferences::File file = BandwidthPreferences::read();
    if (!file.readable)
        trace(QStringLiteral("The daemon's preferences cannot be read; the bandwidth pane shows the defaults"));
    const BandwidthPreferences::Loaded loaded =
        BandwidthPreferences::load(file, accountName(), User::sharedUser()->isZarnUser());
    if (loaded.rewrite)
        writeFile(*loaded.rewrite);
    // Noted after the possible rewrite, so that the pane's own write does not look like a change
    // by someone else.
    mDaemonFileDate = modificationDate();
    show(loaded.values);
}

// Returns the error of a failed write. An empty string stands for a successful write and also for
// the cases where nothing is written: nobody signed in, or a preferences file that cannot be read.
QString NetworkViewController::savePreferences()
{
    // Noted before the write, unlike in loadPrefrences: if the save changes the date, the next
    // updateBandwidthTrottle reads the file again.
    mDaemonFileDate = modificationDate();
    // Saving needs a signed-in user; loading falls back on the last one signed in.
    const QString user = User::sharedUser()->UserName();
    if (user.isEmpty())
        return QString();
    const BandwidthPreferences::Saved saved = BandwidthPreferences::save(
        BandwidthPreferences::read(), user, HCUtility::currentConsoleUserName(), shownValues());
    if (!saved.file) {
        // The daemon's own file: left for it, never replaced.
        trace(QStringLiteral("The daemon's preferences cannot be read; the bandwidth settings were not saved"));
        return QString();
    }
    const QString error = writeFile(*saved.file);
    if (!saved.message)
        return error;
    // Sent after the write, so that a daemon reading the file on this message finds the new
    // content; a failed write does not hold the message back.
    const QVariantMap message{{QStringLiteral("type"), QStringLiteral("bandwidthThrottleChanged")},
                              {QStringLiteral("data"), *saved.message}};
    if (session())
        session()->daemon().sendDataTag(message, 0);
    else
        trace(QStringLiteral("No daemon link: bandwidthThrottleChanged not sent"));
    return error;
}

// Switching modes shows the stored values of the new mode in place of slider positions not yet
// saved. With 40 in use, 90 idle and 70 as throttle stored, on shows 40 and 90, off shows 70.
void NetworkViewController::autoPase()
{
    const bool on = mSwitch->isChecked();
    mIdleSlider->setEnabled(on);
    const BandwidthPreferences::File file = BandwidthPreferences::read();
    // Noting the date keeps updateBandwidthTrottle from reloading the file just read, which would
    // put the switch back to its stored state.
    mDaemonFileDate = modificationDate();
    const BandwidthPreferences::Values stored =
        BandwidthPreferences::storedFor(file.content.value(User::sharedUser()->UserName()).toMap(), on);
    if (on) {
        setIdleValue(stored.idle);
        setMainValue(stored.inUse);
    } else {
        setMainValue(stored.throttle);
    }
    ResetUIOnAutoPuase(on);
    emit dirtied();
}

void NetworkViewController::bandwidthThrottleVaclueChange(int value)
{
    mMainValue->setText(QString::number(value));
    // With auto-pause off the hidden idle slider follows the main one: a move to 60 makes
    // shownValues return 60 for throttle, inUse and idle alike.
    if (!mSwitch->isChecked())
        setIdleValue(value);
    emit dirtied();
}

void NetworkViewController::bandwidthThrottleIdleVaclueChange(int value)
{
    // Sets the slider to the value it already has, for the sake of the label; its signals are
    // blocked meanwhile, so this does not call itself.
    setIdleValue(value);
    emit dirtied();
}

void NetworkViewController::ResetUIOnAutoPuase(bool on)
{
    mInUseText->setText(HCLocalizedString(on ? QStringLiteral("Mac in use") : QStringLiteral("Throttle value")));
    for (QWidget *idle : {static_cast<QWidget *>(mIdleSlider), static_cast<QWidget *>(mIdleValue),
                          static_cast<QWidget *>(mNotInUseText), static_cast<QWidget *>(mPercentage)})
        idle->setVisible(on);
    mIdleSlider->setEnabled(on);
}

// locked decides the look and enabled whether the controls react; the two come separately from the
// lock settings. show and ResetUIOnAutoPuase set the idle slider by the switch alone, so a lock
// has to be applied again after them.
void NetworkViewController::setLockShown(bool locked, bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(mSwitch), static_cast<QWidget *>(mMainSlider),
                             static_cast<QWidget *>(mIdleSlider), static_cast<QWidget *>(mSave)})
        control->setEnabled(enabled);
    mSave->setProperty("image", locked ? QStringLiteral("lock_button.png") : QStringLiteral("button.png"));
    mSave->setToolTip(locked ? HCLocalizedString(QString::fromLatin1(AdminLocks::kLockedToolTip)) : QString());
    mLockIcon->setVisible(locked);
    if (mSettingsLockIcon)
        mSettingsLockIcon->setVisible(locked);
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(mTitle->graphicsEffect());
    // The effect is made at the first call and reused later; the title label owns it.
    if (!dim) {
        dim = new QGraphicsOpacityEffect(mTitle);
        mTitle->setGraphicsEffect(dim);
    }
    dim->setOpacity(locked ? 0.3 : 1.0);
}

// The result tells whether the lock file exists, not whether the pane is locked.
bool NetworkViewController::lockbandWidth()
{
    const BandwidthPreferences::Lock lock = BandwidthPreferences::lock(AdminLocks::read());
    setLockShown(lock.locked, lock.enabled);
    return lock.fileExists;
}

void NetworkViewController::saveSetting()
{
    // Prevents a second click during the save. The button stays off until dismissSaveChanges or
    // setLockShown enables it again.
    mSave->setEnabled(false);
    savePreferences();
    // The bandwidth window is the only dialog that hosts the pane.
    if (auto *window = qobject_cast<QDialog *>(view()->window()))
        window->close();
}

void NetworkViewController::dismissSaveChanges()
{
    mSave->setEnabled(true);
}

void NetworkViewController::updateBandwidthTrottle()
{
    // Any difference counts, an older date too, as when a file is restored from a copy. The reload
    // replaces values not yet saved.
    if (modificationDate() != mDaemonFileDate)
        loadPrefrences();
}

void NetworkViewController::setupAutoPauseSwitchStateImageOnUISwitch()
{
    if (!mSwitch->isChecked())
        mSwitch->setProperty("image", QStringLiteral("Switch_button_off"));
    // The selector uses the object name given in loadView, so the colour applies to the pane and
    // is not inherited by the widgets in it.
    view()->setStyleSheet(QStringLiteral("QWidget#%1 { background-color: rgb(234, 240, 244); }").arg(nibName()));
}
