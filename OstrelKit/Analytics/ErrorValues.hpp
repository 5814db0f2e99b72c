#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/RawNames.hpp"
#include "Foundation/Time.hpp"

namespace ostrel {

// The area an error belongs to; its raw value is part of every error code ("mdl" -> "OST-MDL...").
enum class OstErrorDomain { cam, mdl, sto, net, mcp, auth, ui, sys };

template <>
struct RawNames<OstErrorDomain> {
    static constexpr std::array<std::pair<OstErrorDomain, std::string_view>, 8> table{{
        {OstErrorDomain::cam, "cam"},
        {OstErrorDomain::mdl, "mdl"},
        {OstErrorDomain::sto, "sto"},
        {OstErrorDomain::net, "net"},
        {OstErrorDomain::mcp, "mcp"},
        {OstErrorDomain::auth, "auth"},
        {OstErrorDomain::ui, "ui"},
        {OstErrorDomain::sys, "sys"},
    }};
};

// The one reportable error. The error reporter de-duplicates by `code` alone; `messageKey` travels
// into analytics as message_key and names no text inside the engine.
struct OstError {
    std::string code;  // "OST-" + domain in capitals + three digits, such as "OST-MDL110"
    OstErrorDomain domain = OstErrorDomain::sys;
    std::string messageKey;
    bool fatal = false;

    // Builds the code of `number` (0...999) in `domain`: (mdl, 110) -> "OST-MDL110".
    static std::string makeCode(OstErrorDomain domain, int number);

    // The errors the engine raises, all non-fatal in the model domain.
    static OstError modelOutputShape();    // "OST-MDL101": the model's output has the wrong shape
    static OstError modelPredictFailed();  // "OST-MDL102": prediction failed again after the CPU-only retry
    static OstError modelLoadFallback();   // "OST-MDL110": a model was found but failed to load
    static OstError modelSimEncode();      // "OST-MDL201": the simulated runtime could not build its output

    bool operator==(const OstError&) const = default;
};

// Why starting camera capture failed. Thrown by the frame sources' start.
enum class CameraError { permissionDenied, deviceNotFound, occupied, configurationFailed };

// The one failure of the stores (and of the snapshot writer, whose every failure is writeFailed).
// Match `kind` with one overloaded visitor, or use is<Case>().
struct StoreError {
    // A stored record cannot be used: revRollback false = a stored file could not be decoded;
    // true = a save would replace a stored day ledger that carries a higher revision.
    struct Corrupted {
        bool revRollback = false;
        bool operator==(const Corrupted&) const = default;
    };
    struct WriteFailed {
        bool operator==(const WriteFailed&) const = default;
    };
    struct ReadFailed {
        bool operator==(const ReadFailed&) const = default;
    };
    struct RetentionFailed {
        bool operator==(const RetentionFailed&) const = default;
    };
    struct ExportFailed {
        bool operator==(const ExportFailed&) const = default;
    };
    using Kind = std::variant<Corrupted, WriteFailed, ReadFailed, RetentionFailed, ExportFailed>;

    Kind kind;

    static StoreError corrupted(bool revRollback) { return {Corrupted{revRollback}}; }
    static StoreError writeFailed() { return {WriteFailed{}}; }
    static StoreError readFailed() { return {ReadFailed{}}; }
    static StoreError retentionFailed() { return {RetentionFailed{}}; }
    static StoreError exportFailed() { return {ExportFailed{}}; }

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(kind);
    }

    bool operator==(const StoreError&) const = default;
};

// A one-line description for diagnostics ("corrupted (revision rollback)", "write failed", ...).
std::string_view describe(const StoreError& error);

enum class CrashKind { crash, hang };

template <>
struct RawNames<CrashKind> {
    static constexpr std::array<std::pair<CrashKind, std::string_view>, 2> table{{
        {CrashKind::crash, "crash"},
        {CrashKind::hang, "hang"},
    }};
};

// One sanitised crash or hang report; only sanitizeCrashStack builds one in practice.
struct CrashPayload {
    CrashKind kind = CrashKind::crash;
    std::string stackHash;       // SHA-256 of sanitizedStack's UTF-8 bytes, 64 lower-case hex digits
    std::string sanitizedStack;  // kept frame lines joined with "\n", at most 32768 bytes of UTF-8
    std::string osVersion;
    std::string appVersion;
    Instant capturedAt;

    bool operator==(const CrashPayload&) const = default;
};

}  // namespace ostrel
