#include "Account/SessionModel.hpp"

namespace ostrel {

SessionModel::SessionModel(std::unique_ptr<SupabaseAuthService> service, QObject* parent)
    : QObject(parent), service_(std::move(service)) {}

SessionModel::~SessionModel() = default;

void SessionModel::restore(std::function<void()> done) {
    done();
}

}  // namespace ostrel
