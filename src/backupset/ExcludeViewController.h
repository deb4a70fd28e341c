#pragma once

#include "backupset/ExclusionFilePanel.h"
#include "backupset/ExclusionRows.h"
#include "platform/NotificationCenter.h"
#include "ui/KeyDownInTableViewDelegate.h"
#include "ui/OVViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class ExclusionTableModel;
class KeyDownInTableView;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

// The exclusion settings view: the full-path pane and the pattern pane, each
// a table with Add and Remove, the hidden-files check box and the
// administrator lock of the pattern pane. Every edit reaches both file trees
// at once and marks the settings unsaved; the store and the daemon learn of
// it when the settings are saved. The rules live in ExclusionRows, the store
// side in ExclusionPreferences.
class ExcludeViewController : public OVViewController, public KeyDownInTableViewDelegate {
    Q_OBJECT
public:
    enum Pane { FullPathPane = 0, PatternPane = 1 };
    enum class MenuItem { AddFullPath, RemoveFullPath, AddPattern, RemovePattern, Other };

    explicit ExcludeViewController(QObject *parent = nullptr);
    ~ExcludeViewController() override;

    // --- Loading and saving ---
    virtual void fetchPreferenceValuesFromFile();
    virtual void loadExcludePreference();
    virtual void loadPartialExcludePreference();
    virtual void loadExcludeSet();
    // Writes the tables into the store; false (and shown) when it could not.
    virtual bool saveExcludePreference();
    // The settings pane's save: asks on a deduplicated account with a backup
    // running, writes the store, then tells the daemon.
    virtual void saveExcludeSettings();
    // The view's own Save button.
    void saveExcludeViewSettings();
    void dismissSaveChanges();

    // --- Display ---
    virtual void loadTableViews();
    virtual void lockExcludeDetails();
    // With a tag, shows that pane; without, the radio buttons decide.
    void changePathView(std::optional<int> tag = std::nullopt);
    // Off while a backup or an enumeration runs; back on afterwards only
    // where the administrator's lock allows.
    void disableSaveButton(bool disable);
    bool isExcludeSettingChanged() const { return mIsExcludeSettingChanged; }
    void setIsExcludeSettingChanged(bool changed) { mIsExcludeSettingChanged = changed; }
    bool shouldLockPartialExcludeChanges() const { return mRows.shouldLockPartialExcludeChanges(); }

    // --- Actions of the controls ---
    void addFilesToExclusionList();
    void removeFilesFromExclusionList();
    void addPartialPathToExclusionList();
    void removePartialPathFromExclusionList();
    // A check-box click in either table.
    void toggleCheckBoxState(KeyDownInTableView *table, int row);
    void ExcludeHiddenChanged();
    void deleteItemFromTableView(KeyDownInTableView *tableView) override;
    bool validateMenuItem(MenuItem item) const;

    // The file panel; the default opens a file dialog.
    void setFilePanel(std::unique_ptr<ExclusionFilePanel> panel) { mFilePanel = std::move(panel); }

    ExclusionRows &rows() { return mRows; }
    KeyDownInTableView *mExcludeFilesTableView();
    KeyDownInTableView *mPartialExcludeListTableView();
    QWidget *fullPathFilesView();
    QWidget *partialPathFilesview();
    QStackedWidget *dummyCustomView();
    QFrame *headerBox();
    QButtonGroup *excludeRadios();
    QCheckBox *excludeCheckbox();
    QPushButton *addToExclusionListButton();
    QPushButton *removeFromExclusionListButton();
    QPushButton *addToPartialExclusionListButton();
    QPushButton *removeFromPartialExclusionListButton();
    QPushButton *ExcludeSaveSettings();
    QPushButton *expandButton();
    QLabel *excludeLockIcon();

signals:
    // The backup view enumerates the set again with "ExcludeSettings".
    void enumerationRequested();
    // The settings window marks its unsaved changes.
    void isDirtyWindowRequested(bool dirty);
    // The settings window shows or hides its own lock beside this pane's.
    void excludeLockIconShownRequested(bool shown);
    // The full-path rows were read again from the preferences.
    void excludePreferenceLoaded();

protected:
    QWidget *loadView() override;

private:
    // A tree changed the store: the same follow-ups as a save of this pane.
    void treeExclusionChanged(bool tellsDaemon);
    void markUnsaved();
    void dismissSaveChangesLater();
    void reloadFullPathTable();
    void reloadPatternTable();
    void sendPartialExcludeSetToMainApp();
    void patternNameEdited(int row, const QVariant &value);
    void fullPathSelectionChanged();
    void patternSelectionChanged();
    int selectedRow(KeyDownInTableView *table);
    void deselectAll();
    void showLock(bool shown, bool locked);
    void reportFailure(const QString &message);
    // The accessible names of a pane's table and buttons.
    struct PaneNames {
        QString table;
        QString add;
        QString remove;
    };
    QWidget *buildPane(KeyDownInTableView *&table, ExclusionTableModel *model, QPushButton *&add,
                       QPushButton *&remove, const PaneNames &names);

    ExclusionRows mRows;
    ExclusionTableModel *mFullPathModel;
    ExclusionTableModel *mPatternModel;
    std::unique_ptr<ExclusionFilePanel> mFilePanel;
    platform::NotificationCenter::Observation mTreeNotices;
    platform::NotificationCenter::Observation mTreeChanges;
    bool mIsExcludeSettingChanged = false;
    bool mExcludeHidden = true;

    KeyDownInTableView *mFullTable = nullptr;
    KeyDownInTableView *mPatternTable = nullptr;
    QWidget *mFullPane = nullptr;
    QWidget *mPatternPane = nullptr;
    QStackedWidget *mPanes = nullptr;
    QFrame *mHeaderBox = nullptr;
    QButtonGroup *mRadios = nullptr;
    QCheckBox *mHiddenBox = nullptr;
    QPushButton *mAddFull = nullptr;
    QPushButton *mRemoveFull = nullptr;
    QPushButton *mAddPattern = nullptr;
    QPushButton *mRemovePattern = nullptr;
    QPushButton *mSave = nullptr;
    QPushButton *mExpand = nullptr;
    QLabel *mLockIcon = nullptr;
};
