#pragma once
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel {

// Wraps the failure side so that Result<T, E> can be built unambiguously even when T and E are alike.
template <typename E>
struct Failure {
    E error;
};
template <typename E>
Failure<std::decay_t<E>> failure(E&& error) {
    return {std::forward<E>(error)};
}

struct Unit {
    bool operator==(const Unit&) const = default;
};

// The typed result of an operation that can fail in expected ways.
template <typename T, typename E>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> f) : state_(std::in_place_index<1>, std::move(f.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return checkedValue(); }
    T& value() & { return const_cast<T&>(checkedValue()); }
    T&& value() && { return std::move(const_cast<T&>(checkedValue())); }
    const E& error() const {
        if (ok()) throw std::logic_error("Result holds a value, not an error");
        return std::get<1>(state_);
    }

    bool operator==(const Result&) const = default;

private:
    const T& checkedValue() const {
        if (!ok()) throw std::logic_error("Result holds an error, not a value");
        return std::get<0>(state_);
    }
    std::variant<T, E> state_;
};

template <typename... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

}  // namespace ostrel
