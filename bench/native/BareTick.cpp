// A window of Orvane's size and a 100 ms timer that does nothing: what any
// Qt program that ticks as Orvane does pays on this machine for the ticks
// alone. tools/measure-native.py measures it beside the program, so that
// the program's idle figure can be read against this floor.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare tick"));
    window.resize(642, 352);
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(100);
    return application.exec();
}
