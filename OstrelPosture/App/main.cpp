#include <QApplication>

#include "App/Resources.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ostrel::registerApplicationFonts();
    return QApplication::exec();
}
