#include <QApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (::geteuid() == 0) {
        QTextStream(stderr) << "Application is running in root mode hence exiting immediately\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    return 0;
}
