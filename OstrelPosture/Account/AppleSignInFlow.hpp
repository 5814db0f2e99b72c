#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Account/AuthService.hpp"

namespace ostrel {

// What Sign in with Apple hands to the backend sign-in: the identity token and the raw nonce whose hash the
// token was issued for.
struct AppleIDToken {
    std::string idToken;
    std::string rawNonce;
    bool operator==(const AppleIDToken&) const = default;
};

// One Sign in with Apple request. Answers exactly once, later, on the calling thread.
class AppleSignInFlow {
public:
    using Done = std::function<void(Result<AppleIDToken, AuthError>)>;
    virtual ~AppleSignInFlow() = default;
    virtual void requestIDToken(Done done) = 0;
};

// This platform has no Sign in with Apple: the flow answers that signing is unavailable, shows nothing and sends
// nothing.
class UnavailableAppleSignInFlow final : public AppleSignInFlow {
public:
    static constexpr std::string_view unsignedBuildText =
        "Sign in with Apple needs a signed build — arrives with the Developer account.";
    void requestIDToken(Done done) override;
};

using AppleSignInFlowFactory = std::function<std::unique_ptr<AppleSignInFlow>()>;

}  // namespace ostrel
