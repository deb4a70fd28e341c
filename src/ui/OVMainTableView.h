#pragma once

#include <QListWidget>

// The tab list. While a user is signed in, the selected row shows as a
// block in the side-bar colour with a notch at its right end; signed out, a
// selected row looks like any other.
class OVMainTableView : public QListWidget {
    Q_OBJECT
public:
    explicit OVMainTableView(QWidget *parent = nullptr);

    bool isLoggedIn() const { return mIsLoggedIn; }
    void setIsLoggedIn(bool loggedIn);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void highlightSelectionInClipRect(QPainter &painter, const QRect &clip);

    bool mIsLoggedIn = false;
};
