#pragma once
#include <memory>

#include "App/BundleInfo.hpp"

namespace ostrel {

// The account service over the hosted backend. (Placeholder: never made yet, so every session is a guest.)
class SupabaseAuthService {
public:
    // The service for the bundle's backend address and public key; none when either is missing.
    static std::unique_ptr<SupabaseAuthService> fromBundle(const BundleInfo& bundle = BundleInfo::main());
};

}  // namespace ostrel
