// Another program's window, for the tests of what the application's windows do beside other programs: one line of
// text to type in. Prints "window <X window id>" once its window is shown, and "return" for each Return typed in it.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

namespace {

void say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit line;
    line.setWindowTitle(QStringLiteral("Another program"));
    line.resize(420, 40);
    QObject::connect(&line, &QLineEdit::returnPressed, &line, [] { say("return"); });
    line.show();
    say("window " + QByteArray::number(line.winId()));
    return app.exec();
}
