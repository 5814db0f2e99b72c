/*
 * Keeps the session text in the desktop keychain through QtKeychain, with an in-memory copy as a
 * backup. Reads go to the keychain only until this run first writes or erases. After that,
 * thisRun_ answers every read, so a keychain that failed to store or delete never contradicts the
 * run's last decision. Each keychain call is a self-deleting job owned by the store. A failure
 * other than a missing entry is reported with its error kind, and the callback still runs.
 */
#include "Account/TokenStore.hpp"

#include <fmt/format.h>
#include <qt6keychain/keychain.h>

#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace {

// The job's error kind only: a keychain's error text is not ours to vouch for.
void reportKeychainFailure(const QKeychain::Job& job) {
    // Only the numeric error kind enters the message, never the job's own error text.
    diagnoseOnce("account.keychain", "OSTREL_ACCOUNT",
                 fmt::format("the keychain did not answer (error {}); the account session is kept for this run only",
                             static_cast<int>(job.error())));
}

template <typename JobType>
JobType* makeJob(QObject* parent) {
    auto* job = new JobType(QString::fromLatin1(KeychainTokenStore::serviceName), parent);
    job->setKey(QString::fromLatin1(KeychainTokenStore::entryKey));
    // Turns off the plain-text fallback, so without a Secret Service the job fails instead of
    // writing the secret to a file.
    job->setInsecureFallback(false);
    // The job deletes itself after finishing, so nothing here keeps or frees it.
    job->setAutoDelete(true);
    return job;
}

}  // namespace

void MemoryTokenStore::write(std::string secret, Done done) {
    secret_ = std::move(secret);
    done();
}

void MemoryTokenStore::erase(Done done) {
    secret_.reset();
    done();
}

KeychainTokenStore::KeychainTokenStore(QObject* parent) : QObject(parent) {}

void KeychainTokenStore::read(ReadDone done) {
    // Once this run has written or erased, the memory copy answers at once, without touching the
    // keychain.
    if (thisRunDecides_) {
        thisRun_.read(std::move(done));
        return;
    }
    auto* job = makeJob<QKeychain::ReadPasswordJob>(this);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        auto* reading = static_cast<QKeychain::ReadPasswordJob*>(finished);
        if (reading->error() == QKeychain::NoError) {
            done(reading->textData().toStdString());
            return;
        }
        // A missing entry is the normal first-launch case and is not reported; it and a failure
        // both answer nothing.
        if (reading->error() != QKeychain::EntryNotFound) reportKeychainFailure(*reading);
        done(std::nullopt);
    });
    job->start();
}

void KeychainTokenStore::write(std::string secret, Done done) {
    // Set before the job starts, so a read made while the write is pending already gets the new
    // secret.
    thisRunDecides_ = true;
    auto* job = makeJob<QKeychain::WritePasswordJob>(this);
    job->setTextData(QString::fromStdString(secret));
    // The memory copy updates at once; an empty callback is enough because MemoryTokenStore
    // answers synchronously.
    thisRun_.write(std::move(secret), [] {});
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        // done runs even on failure, since the memory copy already holds the secret for this run.
        if (finished->error() != QKeychain::NoError) reportKeychainFailure(*finished);
        done();
    });
    job->start();
}

void KeychainTokenStore::erase(Done done) {
    thisRunDecides_ = true;
    thisRun_.erase([] {});
    auto* job = makeJob<QKeychain::DeletePasswordJob>(this);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* finished) {
        // Deleting an entry that does not exist counts as success.
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound) {
            reportKeychainFailure(*finished);
        }
        done();
    });
    job->start();
}

}  // namespace ostrel
