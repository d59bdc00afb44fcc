// The reference for the start-up benchmark: the least a Qt Widgets program does to show a window
// of dayvane's default size with some text in it.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Bare window")));
    window.setGeometry(200, 200, 455, 768);
    window.show();
    return application.exec();
}
