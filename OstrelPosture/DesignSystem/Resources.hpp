#pragma once
#include <QString>

namespace ostrel {

// Makes the embedded fonts, symbol images, pose images and licence texts reachable under ":/". Idempotent.
void initApplicationResources();

// Registers every embedded font with the font database once; later calls do nothing. Returns the number of
// faces that loaded (a face that fails to load is left out, and text falls back by kind).
int registerApplicationFonts();

}  // namespace ostrel
