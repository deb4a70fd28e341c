#pragma once

#include <QFrame>

// The header of a settings section: a light gradient while the section is
// open, the plain box while it is closed.
class OVSettingsHeaderGradientBox : public QFrame {
    Q_OBJECT
public:
    explicit OVSettingsHeaderGradientBox(QWidget *parent = nullptr);

    bool isExpanded() const { return mIsExpanded; }
    void setIsExpanded(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool mIsExpanded = false;
};
