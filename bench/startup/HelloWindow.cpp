// The baseline of the start-up benchmark: a plain Qt window that reports its
// first paint the way the application does.
#include "app/FirstPaintReporter.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel hello(QStringLiteral("Hello, world"));
    hello.setWindowTitle(QStringLiteral("Hello"));
    hello.resize(400, 200);
    app.installEventFilter(new FirstPaintReporter(&hello));
    hello.show();
    return app.exec();
}
