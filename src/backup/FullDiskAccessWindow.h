#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class DragButton;

// The window that leads the user to give the application and the daemon
// full disk access. Not modal; every close (close box included) ends in
// finished().
class FullDiskAccessWindow : public QDialog {
    Q_OBJECT
public:
    explicit FullDiskAccessWindow(QWidget *parent = nullptr);

    QLabel *headerAppLogoImageView() const { return mLogo; }
    QLabel *descriptionTextField() const { return mDescription; }
    DragButton *dragBtn() const { return mDrag; }
    QPushButton *openSecurityAndPrivacyBtn() const { return mOpenSettings; }
    QPushButton *learnMoreFullDiskAccessBtn() const { return mLearnMore; }
    QPushButton *skipFullDisakAccessBtn() const { return mSkip; }

private:
    QLabel *mLogo;
    QLabel *mDescription;
    DragButton *mDrag;
    QPushButton *mOpenSettings;
    QPushButton *mLearnMore;
    QPushButton *mSkip;
};
