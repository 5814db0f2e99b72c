#include "DesignSystem/Resources.hpp"

#include <QDir>
#include <QFontDatabase>

// The resource initialiser lives in the global namespace, and the static library's initialiser would be dropped by
// the linker unless something names it.
static void initEmbeddedAssets() {
    Q_INIT_RESOURCE(OstrelPostureAssets);
}

namespace ostrel {

void initApplicationResources() {
    static const bool done = [] {
        initEmbeddedAssets();
        return true;
    }();
    (void)done;
}

int registerApplicationFonts() {
    static const int loaded = [] {
        initApplicationResources();
        int count = 0;
        const QDir fonts(QStringLiteral(":/fonts"));
        for (const QString& name : fonts.entryList(QDir::Files, QDir::Name)) {
            if (QFontDatabase::addApplicationFont(fonts.filePath(name)) >= 0) ++count;
        }
        return count;
    }();
    return loaded;
}

}  // namespace ostrel
