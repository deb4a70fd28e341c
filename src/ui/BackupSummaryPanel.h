#pragma once

#include "ui/SwatchButton.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The summary of a finished backup: a title, the summary text (plain: part
// of it comes from the daemon), View Log and Close.
class BackupSummaryPanel : public QDialog {
    Q_OBJECT
public:
    explicit BackupSummaryPanel(QWidget *parent = nullptr);

    void setSummaryText(const QString &text);
    QString summaryText() const;
    QPlainTextEdit *mBackupSummaryTextView() const { return mText; }
    SwatchButton *ViewLogButton() const { return mViewLog; }
    SwatchButton *CloseButton() const { return mClose; }
    SwatchButton *LocateButton() const { return mLocate; }
    // The restore summary: its own title, in the title bar too, and a Locate
    // button.
    void setTitleText(const QString &title);
    void setLocateButtonShown(bool shown);
    // Neither editable nor selectable; the vertical scroller stays but hidden.
    void applyTextViewSettings();
    // Centred on the main window's saved frame (on the screen without one),
    // made key and brought to the front.
    void present();
    // The same, raised in front without becoming the key window.
    void presentWithoutFocus();

signals:
    void viewLogClicked();
    void closeClicked();
    void locateClicked();

private:
    // Centred on the main window's saved frame, else on the screen.
    void place();

    QLabel *mSummaryLabel = nullptr;
    QPlainTextEdit *mText = nullptr;
    SwatchButton *mViewLog = nullptr;
    SwatchButton *mClose = nullptr;
    SwatchButton *mLocate = nullptr;
};
