#include "Account/SupabaseAuthService.hpp"

namespace ostrel {

std::unique_ptr<SupabaseAuthService> SupabaseAuthService::fromBundle(const BundleInfo&) {
    return nullptr;
}

}  // namespace ostrel
