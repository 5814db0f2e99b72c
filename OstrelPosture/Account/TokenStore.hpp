#pragma once
#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

// Where the account service keeps the backend session between launches. The text is a secret: stores never write
// it to a file, a log or standard error. Every operation answers exactly once, on the calling thread.
class TokenStore {
public:
    using ReadDone = std::function<void(std::optional<std::string>)>;
    using Done = std::function<void()>;

    virtual ~TokenStore() = default;
    virtual void read(ReadDone done) = 0;
    virtual void write(std::string secret, Done done) = 0;
    virtual void erase(Done done) = 0;
};

// The session for this run only.
class MemoryTokenStore final : public TokenStore {
public:
    void read(ReadDone done) override { done(secret_); }
    void write(std::string secret, Done done) override;
    void erase(Done done) override;

    const std::optional<std::string>& contents() const { return secret_; }

private:
    std::optional<std::string> secret_;
};

// The session in the desktop's Secret Service (through QtKeychain, never its plain-text fallback). When the keychain
// does not answer (no bus, no Secret Service, an error) the session still lives in memory for this run.
class KeychainTokenStore final : public QObject, public TokenStore {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "OstrelPosture";
    static constexpr const char* entryKey = "auth.session";

    explicit KeychainTokenStore(QObject* parent = nullptr);

    void read(ReadDone done) override;
    void write(std::string secret, Done done) override;
    void erase(Done done) override;

private:
    // What this run wrote or erased last; once set, it is the answer whatever the keychain says.
    MemoryTokenStore thisRun_;
    bool thisRunDecides_ = false;
};

}  // namespace ostrel
