#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "Settings/SettingsFile.hpp"

namespace ostrel {

// Whether the user has let the application use the camera. Linux has no system prompt, so the answer is
// ours: "ostrel.cameraConsent" (true for "true" or "1"), read once at launch and written true when the
// onboarding's camera page consents. The engine's camera source asks through provider() on its own
// threads; that reads an atomic copy, so no engine thread ever touches the settings file.
class CameraConsent {
public:
    using Provider = std::function<bool()>;

    // Reads the key now; writes nothing.
    explicit CameraConsent(std::unique_ptr<SettingsFile> store);
    // The end-to-end binding: consented from the start, nothing read or written.
    static std::unique_ptr<CameraConsent> alwaysGranted();
    ~CameraConsent();
    CameraConsent(const CameraConsent&) = delete;
    CameraConsent& operator=(const CameraConsent&) = delete;

    bool granted() const { return granted_->load(); }
    // The user consented (GUI thread): stored at once and seen by the engine from its next question on.
    void grant();
    // For the camera source; any thread, and it may outlive this object.
    Provider provider() const;

private:
    CameraConsent(std::unique_ptr<SettingsFile> store, bool granted);

    std::unique_ptr<SettingsFile> store_;  // none for the end-to-end binding
    std::shared_ptr<std::atomic<bool>> granted_;
};

}  // namespace ostrel
