#pragma once

#include <QDialog>
#include <QPointer>

class OVViewController;
class QVBoxLayout;

// A window whose whole content is the view of another controller (the
// exclusion view, the bandwidth pane). The view is lent: the settings pane
// may take it back, and while its controller lives the window never
// deletes it. Every close, by a button or the close box, ends in finished().
class ViewHostWindow : public QDialog {
    Q_OBJECT
public:
    explicit ViewHostWindow(const QString &objectName, const QString &title, QWidget *parent = nullptr);
    ~ViewHostWindow() override;

    // Makes the controller's view the window's content, taking it from
    // wherever it is shown.
    void setContentViewOf(OVViewController *controller);
    // The content, or none once another owner has taken the view back.
    QWidget *contentView() const;
    // Shown in front, taking no input from the rest of the application.
    void runModalSession();
    // Shown in front, beside the other windows.
    void showModeless();

private:
    QVBoxLayout *mColumn;
    QPointer<OVViewController> mController;
    QPointer<QWidget> mContent;
};
