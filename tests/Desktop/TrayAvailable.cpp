// Exits 0 when the desktop it runs on offers a system tray, 1 when not: the check that scripts/with-desktop
// gives Qt programs what the status item needs.
#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    std::fputs(available ? "system tray available\n" : "no system tray\n", stderr);
    return available ? 0 : 1;
}
