#include "Onboarding/TeachingCardWindow.hpp"

namespace ostrel {

TeachingCardWindow::TeachingCardWindow(QObject* parent) : QObject(parent) {}

void TeachingCardWindow::show(bool) {}

}  // namespace ostrel
