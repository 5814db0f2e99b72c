#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <optional>

#include "Grab.hpp"
#include "MCP/TuningPrompt.hpp"

namespace ostrel::test {
namespace {

TEST(TuningPromptTest, ValuesShowTheirShortestFormWithAFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{12, "12.0"}, {2.5, "2.5"}, {1080, "1080.0"}, {0.1, "0.1"}, {-3, "-3.0"}, {5.4, "5.4"}};
    for (const auto& c : cases) EXPECT_EQ(promptValueText(c.value), c.text) << c.value;
}

TEST(TuningPromptTest, TheQuestionNamesKeyOldAndNewValue) {
    EXPECT_EQ(
        tuningPromptText("high_fatigue", 80, 72.5),
        "An agent asks to change high_fatigue: 80.0 → 72.5. Applies instantly; revert anytime in Settings → MCP.");
    EXPECT_EQ(tuningPromptText("all", std::nullopt, std::nullopt),
              "An agent asks to change all: — → default. Applies instantly; revert anytime in Settings → MCP.");
}

QMessageBox* openBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

TEST(TuningPromptTest, PromptScreen) {
    std::optional<bool> answer;
    MessageBoxTuningPrompt prompt;
    prompt.ask(tuningPromptText("personal_threshold_kg", 12, 14), [&](bool allowed) { answer = allowed; });
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    writeScreen(*box, "mcp-tuning-prompt");
    EXPECT_FALSE(answer.has_value());  // open() returns at once
    box->reject();                     // closed without a button: denied
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
}

}  // namespace
}  // namespace ostrel::test
