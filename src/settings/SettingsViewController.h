#pragma once

#include "ui/OVViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "settings/AdvanceViewController.h"

// The settings panes.
class SettingsViewController : public OVViewController {
    Q_OBJECT
public:
    explicit SettingsViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("SettingsView"), parent) {}

    // Sign-in and account set-up.
    virtual void setIsLoginSuccessForVerifySucess(bool success) { Q_UNUSED(success); }
    virtual void resetUI() {}
    // The expanded settings tab, collapsed at sign-out.
    virtual void setShouldExpandTab(bool) {}
    virtual void updateExpandedHeaders() {}
    virtual void mpcNamefromFile() {}
    virtual void saveSettings() {}
    virtual void resetSettingsTabZarnUser() {}
    virtual void resetSettingsTabRsyncUser() {}
    virtual void ChangeLocalizedLanguageTo(const QString &language) { Q_UNUSED(language); }

    void setAdvanceView(AdvanceViewController *controller) { mAdvanceView = controller; }
    AdvanceViewController *advanceView() const { return mAdvanceView; }
    // The computer-name field.
    QLineEdit *mpcNameText() { return &mMpcNameText; }
    // The lock icon of the exclusions section.
    QLabel *excludeLockIcon() { return &mExcludeLockIcon; }
    virtual void loadPrefrences() {}
    virtual void updateMPCName() {}
    virtual void lockDetails() {}
    virtual void setIsDirtyWindow(bool) {}
    virtual void showGeneralView() {}
    virtual void updatePeriodicCleanupLock() {}
    // Unsaved settings.
    virtual bool isDirtyWindow() const { return false; }
    virtual void savePreferences() {}
    // False while a changed archive-cleanup setting waits to be applied.
    virtual bool isArchiveCleanupNowDone() const { return true; }
    // Stops the spinner of Cleanup Now.
    virtual void stopCleanupProgressInd() {}
    virtual void setIsArchiveCleanupNowDone(bool) {}

    // Asked by the tab list when the Settings row is left or picked.
    virtual void dismissSaveChanges() {}
    virtual bool isCdpPanelVisible() const { return false; }
    virtual void removeCdpHelpPanel() {}
    virtual void loadPrefrences(bool) {}
    // The help page of the pane; the main window's help button while it is in front.
    virtual void onlineHelp() {}
private:
    QPointer<AdvanceViewController> mAdvanceView;
    QLineEdit mMpcNameText;
    QLabel mExcludeLockIcon;
};
