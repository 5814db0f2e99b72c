/*
 * Keeps the consent answer in a shared atomic flag, loaded from the settings key at construction
 * and set by grant(), which also writes the key when a store exists.
 */
#include "App/CameraConsent.hpp"

#include "Settings/SettingsStore.hpp"

namespace ostrel {

CameraConsent::CameraConsent(std::unique_ptr<SettingsFile> store, bool granted)
    : store_(std::move(store)), granted_(std::make_shared<std::atomic<bool>>(granted)) {}

CameraConsent::CameraConsent(std::unique_ptr<SettingsFile> store) : CameraConsent(std::move(store), false) {
    granted_->store(SettingsText::readFlag(store_->value(SettingsKey::cameraConsent)));
}

std::unique_ptr<CameraConsent> CameraConsent::alwaysGranted() {
    return std::unique_ptr<CameraConsent>(new CameraConsent(nullptr, true));
}

CameraConsent::~CameraConsent() = default;

void CameraConsent::grant() {
    if (store_) store_->store(SettingsKey::cameraConsent, true);
    granted_->store(true);
}

CameraConsent::Provider CameraConsent::provider() const {
    // Copying the shared_ptr into the closure keeps the flag alive after this object is gone.
    return [granted = granted_] { return granted->load(); };
}

}  // namespace ostrel
