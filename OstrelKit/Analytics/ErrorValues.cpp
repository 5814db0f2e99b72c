/*
 * Builds error codes and the model-domain errors, and gives each kind of store failure a short
 * description. Every model error goes through modelError, which fixes the domain to mdl and fatal
 * to false. The errors differ only in their number and message key.
 */
#include "Analytics/ErrorValues.hpp"

#include <utility>

#include <fmt/format.h>

#include "Foundation/Result.hpp"

namespace ostrel {

namespace {

OstError modelError(int number, std::string messageKey) {
    return {OstError::makeCode(OstErrorDomain::mdl, number), OstErrorDomain::mdl, std::move(messageKey), false};
}

}  // namespace

std::string OstError::makeCode(OstErrorDomain domain, int number) {
    std::string upper(rawValue(domain));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // {:03d} pads the number to three digits: (auth, 7) gives "OST-AUTH007".
    return fmt::format("OST-{}{:03d}", upper, number);
}

OstError OstError::modelOutputShape() {
    return modelError(101, "model.coreml.shape");
}
OstError OstError::modelPredictFailed() {
    return modelError(102, "model.coreml.predict");
}
OstError OstError::modelLoadFallback() {
    return modelError(110, "model.load.fallback");
}
OstError OstError::modelSimEncode() {
    return modelError(201, "model.sim.encode");
}

std::string_view describe(const StoreError& error) {
    return std::visit(overloaded{
                          [](const StoreError::Corrupted& c) -> std::string_view {
                              return c.revRollback ? "corrupted (revision rollback)" : "corrupted";
                          },
                          [](const StoreError::WriteFailed&) -> std::string_view { return "write failed"; },
                          [](const StoreError::ReadFailed&) -> std::string_view { return "read failed"; },
                          [](const StoreError::RetentionFailed&) -> std::string_view { return "retention failed"; },
                          [](const StoreError::ExportFailed&) -> std::string_view { return "export failed"; },
                      },
                      error.kind);
}

}  // namespace ostrel
