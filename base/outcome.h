// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vindle {

// Either the value a stage produced or the failure text that ended it. Failures are values: the
// caller decides where the text is shown.
template <class T>
class Outcome {
public:
    Outcome(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    static Outcome failure(std::string text) { return Outcome(Failure{std::move(text)}); }

    bool succeeded() const { return std::holds_alternative<T>(state_); }
    const std::string& failureText() const { return std::get<Failure>(state_).text; }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }

private:
    struct Failure {
        std::string text;
    };
    explicit Outcome(Failure failure) : state_(std::move(failure)) {}

    std::variant<Failure, T> state_;
};

}  // namespace vindle
