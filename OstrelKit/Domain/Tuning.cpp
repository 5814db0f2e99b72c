/*
 * Links each TuningKey to its allowed range and, for the eight number keys, to a pointer to the
 * matching Tuning member, so value lookup, coding and patching share one dispatch. toJson and
 * fromJson walk the number fields in field order under each key's raw name, then the optional
 * personal threshold, then the sources as alternating key and source values. applyTuningPatch
 * works on a copy: a patch without a value restores the default, and any other value must pass
 * range(key) before it is stored and the source is recorded as mcp.
 */
#include "Domain/Tuning.hpp"

#include <cstddef>

namespace ostrel {

namespace {

// Bounds of each key's range, indexed by the key's position in the listing order.
constexpr std::array<double, 9> lowerBounds{8, 0.5, 5.4, 720, 0.2, 60, 5, 1, 5};
// Example: index 1 is emaHalfLifeS, so its range is [0.5, 5], and its default of 1.5 lies inside
// it.
constexpr std::array<double, 9> upperBounds{25, 5, 15, 5760, 3, 95, 60, 4, 30};

// The number field a key names; nothing for the optional personal threshold.
double Tuning::*numberField(TuningKey key) {
    // Returns nullptr only for personalThresholdKg. toJson and fromJson use the result without
    // checking it, so they may pass only the eight keys in numberFieldsInFieldOrder.
    switch (key) {
        case TuningKey::personalThresholdKg:
            return nullptr;
        case TuningKey::emaHalfLifeS:
            return &Tuning::emaHalfLifeS;
        case TuningKey::fatigueFloorKg:
            return &Tuning::fatigueFloorKg;
        case TuningKey::dailyFatigueCapacity:
            return &Tuning::dailyFatigueCapacity;
        case TuningKey::recoveryPerMin:
            return &Tuning::recoveryPerMin;
        case TuningKey::highFatigue:
            return &Tuning::highFatigue;
        case TuningKey::heavyEnterS:
            return &Tuning::heavyEnterS;
        case TuningKey::heavyExitDeltaKg:
            return &Tuning::heavyExitDeltaKg;
        case TuningKey::heavyExitS:
            return &Tuning::heavyExitS;
    }
    return nullptr;
}

// The eight number fields in the field order of Tuning, which is also their coded order.
constexpr std::array<TuningKey, 8> numberFieldsInFieldOrder{
    TuningKey::emaHalfLifeS,   TuningKey::heavyEnterS,          TuningKey::heavyExitDeltaKg, TuningKey::heavyExitS,
    TuningKey::fatigueFloorKg, TuningKey::dailyFatigueCapacity, TuningKey::recoveryPerMin,   TuningKey::highFatigue,
};

}  // namespace

ClosedRange range(TuningKey key) {
    // The enum's underlying value is the array index, so heavyExitS (8) gives [5, 30]; .at throws
    // for any value past 8.
    auto index = static_cast<std::size_t>(key);
    return ClosedRange{lowerBounds.at(index), upperBounds.at(index)};
}

std::optional<double> Tuning::value(TuningKey key) const {
    // An absent personal threshold comes back empty, not as personalThresholdShownKg.
    if (auto field = numberField(key)) return this->*field;
    return personalThresholdKg;
}

TuningSource Tuning::source(TuningKey key) const {
    auto found = sources.find(key);
    // A default-constructed Tuning therefore reports default for every key.
    return found == sources.end() ? TuningSource::default_ : found->second;
}

OstrelJSON::Json Tuning::toJson() const {
    OstrelJSON::ObjectWriter writer;
    for (auto key : numberFieldsInFieldOrder) writer.field(rawValue(key), this->*numberField(key));
    writer.optional("personalThresholdKg", personalThresholdKg);
    auto flat = OstrelJSON::Json::array();
    // std::map iterates in enum order, so the pairs come out in listing order.
    for (const auto& [key, source] : sources) {
        flat.push_back(rawJson(key));
        flat.push_back(rawJson(source));
    }
    writer.field("sources", std::move(flat));
    return writer.done();
}

Tuning Tuning::fromJson(const OstrelJSON::Json& json) {
    OstrelJSON::ObjectReader reader(json, "tuning");
    Tuning tuning;
    for (auto key : numberFieldsInFieldOrder) tuning.*numberField(key) = reader.reqDouble(rawValue(key));
    tuning.personalThresholdKg = reader.optDouble("personalThresholdKg");
    const auto& flat = reader.require("sources");
    // An even length ensures flat[i + 1] exists below; if a key repeats, its later pair wins.
    if (!flat.is_array() || flat.size() % 2 != 0)
        throw OstrelJSON::DecodeError(reader.path("sources") + ": expected an array of key and source pairs");
    for (std::size_t i = 0; i < flat.size(); i += 2) {
        auto key = readRaw<TuningKey>(flat[i], reader.path("sources"));
        tuning.sources[key] = readRaw<TuningSource>(flat[i + 1], reader.path("sources"));
    }
    return tuning;
}

OstrelJSON::Json TuningPatch::toJson() const {
    return OstrelJSON::ObjectWriter()
        .field("key", rawJson(key))
        .optional("value", value)
        .uuid("requestId", requestID)
        .done();
}

TuningPatch TuningPatch::fromJson(const OstrelJSON::Json& json) {
    OstrelJSON::ObjectReader reader(json, "tuningPatch");
    return TuningPatch{readRaw<TuningKey>(reader.require("key"), reader.path("key")), reader.optDouble("value"),
                       reader.reqUuid("requestId")};
}

Result<Tuning, TuningError> applyTuningPatch(const Tuning& tuning, const TuningPatch& patch) {
    // Only the copy is changed, so a refused patch leaves the caller's value as it was.
    Tuning changed = tuning;
    const auto allowed = range(patch.key);
    const auto field = numberField(patch.key);
    // A reset stores an explicit default_ entry: source() answers the same as with no entry, but
    // operator== treats the two as different.
    if (!patch.value) {
        if (field)
            changed.*field = Tuning::defaults().*field;
        else
            changed.personalThresholdKg.reset();
        changed.sources[patch.key] = TuningSource::default_;
        return changed;
    }
    // Two less-or-equal comparisons: NaN and the infinities are refused like any value outside.
    if (!allowed.contains(*patch.value)) return failure(TuningError{TuningError::OutOfRange{patch.key, allowed}});
    if (field)
        changed.*field = *patch.value;
    else
        changed.personalThresholdKg = *patch.value;
    // Example: heavyExitS with 12 lies in [5, 30] and is stored with source mcp; 40 is refused
    // with OutOfRange{heavyExitS, [5, 30]}.
    changed.sources[patch.key] = TuningSource::mcp;
    return changed;
}

}  // namespace ostrel
