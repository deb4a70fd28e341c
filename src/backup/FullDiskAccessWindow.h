#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class DragButton;

// The window that tells the user which folder the application or the daemon
// could not read and leads to its place, where its permissions are given.
// Not modal; every close (close box included) ends in finished().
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
