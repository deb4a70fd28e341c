#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The quota bar: a rounded grey track, a green bar (red from 99 %) and the
// percentage text in its middle.
class OVLevelIndicator : public QWidget {
    Q_OBJECT
    // The words it draws, as a label offers its own.
    Q_PROPERTY(QString text READ percentageText)
public:
    struct BarColours {
        QColor top;
        QColor bottom;
        QColor text;
    };

    explicit OVLevelIndicator(QWidget *parent = nullptr);

    // Above 100 counts as 100; a negative value changes nothing.
    void setPercentage(long percentage);
    // The stored value, but 1 for 0, so that an empty quota still shows a
    // sliver of bar.
    unsigned long percentage() const;
    // The shown text ("45 %"); empty until the first percentage.
    QString percentageText() const { return mPercentStr; }
    // setPercentage with the integer value of the sender's text.
    void takeIntValueFrom(const QObject *sender);

    static double barWidth(double width, unsigned long percentage);
    static BarColours barColours(unsigned long percentage);

    QSize sizeHint() const override { return QSize(180, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    unsigned long mPercent = 0;
    QString mPercentStr;
};
