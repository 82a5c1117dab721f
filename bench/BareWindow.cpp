// The baseline for start-up time and memory: the least a Qt Widgets program
// with one window does, sized like the main window so reading its pixels
// costs the same.

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Ворналь"));
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setAlignment(Qt::AlignCenter);
    window.setFixedSize(232, 395);
    window.show();
    return QApplication::exec();
}
