/*
 * Fills PayloadRegistry::allNames by expanding each payload type's name over the AllPayloads
 * tuple, in tuple order.
 */
#include "Analytics/EventPayloads.hpp"

namespace ostrel {

namespace {

template <typename... P>
constexpr std::array<EventName, sizeof...(P)> namesOf(const std::tuple<P...>*) {
    return {P::name...};
}

}  // namespace

const std::array<EventName, std::tuple_size_v<AllPayloads>> PayloadRegistry::allNames =
    namesOf(static_cast<const AllPayloads*>(nullptr));

}  // namespace ostrel
