#include "Calibration/ContextHintModel.hpp"

namespace ostrel {

ContextHintModel::ContextHintModel(std::optional<ContextMismatch> mismatch, AppSettings& settings,
                                   std::function<void(bool)> onActiveChange, QObject* parent)
    : QObject(parent), mismatch_(mismatch), settings_(settings), onActiveChange_(std::move(onActiveChange)) {}

void ContextHintModel::reevaluate() {}

void ContextHintModel::recordCalibrationContext() {}

std::optional<std::string> ContextHintModel::currentDisplaySignature() {
    return std::nullopt;
}

}  // namespace ostrel
