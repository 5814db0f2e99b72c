#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <cmath>
#include <memory>

#include "Account/SessionModel.hpp"
#include "Account/SignInView.hpp"
#include "Copy/Copy.hpp"
#include "Dashboard/DashboardFixtures.hpp"
#include "Dashboard/DashboardSections.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Grab.hpp"
#include "SettingsRig.hpp"

namespace ostrel {
namespace {

// A view's own wrapping text that holds a spaced dash, narrowed so that its line would break right at the dash: the
// word before the dash goes down with it, no line opens with the dash, and the lines are the text's own characters.
TEST(WrappedTextsTest, NoLineOfAViewsWrappingTextOpensWithItsSpacedDash) {
    // What each case's view needs to live.
    struct Views {
        test::SettingsRig rig;
        SessionModel session;
        std::unique_ptr<QWidget> widget;
    };
    struct Case {
        const char* view;
        QWidget* (*open)(Views&);
        const char* label;
        std::string_view text;
        // The text up to the word before the dash: the widest first line that would leave the dash to open the next.
        const char* fits;
    };
    const Case cases[] = {
        {"settings, nudges pane", [](Views& views) -> QWidget* { return &views.rig.open(SettingsTab::nudges); },
         "nudges-footer", Copy::nudgesFooter, "Paced by cooldowns"},
        {"dashboard, timeline card",
         [](Views& views) {
             views.widget.reset(DashboardSections::timelineCard(DashboardFixtures::empty().todayLedger));
             return views.widget.get();
         },
         "timelineNote", Copy::dashTimelineFootnote, "Lunch gap stays blank"},
        {"sign-in view",
         [](Views& views) {
             views.widget = std::make_unique<SignInView>(
                 views.session, [] {}, false);
             views.widget->show();
             return views.widget.get();
         },
         "subtitle", Copy::signInSub, "Only for what can't stay local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        Views views;
        QWidget* root = c.open(views);
        QCoreApplication::processEvents();
        auto* label = test::findNamed<StyledLabel>(*root, QString::fromLatin1(c.label));
        ASSERT_TRUE(label);
        const QString text = qstr(c.text);
        ASSERT_EQ(label->text(), text);
        ASSERT_TRUE(text.contains(QStringLiteral(" \u2014 ")));
        const QMargins margins = label->contentsMargins();
        const int widthPx =
            static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(QString::fromUtf8(c.fits)))) + 1 +
            margins.left() + margins.right();
        label->resize(widthPx, label->heightForWidth(widthPx));

        const int lines = label->lineCount(widthPx - margins.left() - margins.right());
        ASSERT_GE(lines, 2);
        QString drawn;
        for (int i = 0; i < lines; ++i) {
            const QString line = label->drawnLine(i);
            EXPECT_FALSE(line.startsWith(QChar(0x2014)) || line.startsWith(QChar(0x2013))) << line.toStdString();
            drawn += line;
        }
        EXPECT_EQ(drawn.toStdString(), text.toStdString());
    }
}

}  // namespace
}  // namespace ostrel
