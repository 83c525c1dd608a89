// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vindle {

// Why a stage failed, beside the exact text it gives: a caller that acts on the failure asks the
// kind, never the text.
enum class FailureKind {
    CannotOpen,      // the file did not open (or is a folder)
    WrongSize,       // none of the sizes the stage takes
    ReadError,       // a failed or short read
    OutOfMemory,     // the block could not be allocated
    RefusedByCheck,  // a named check of the bytes refused them
};

// Either the value a stage produced or the failure that ended it: its kind and its text. Failures
// are values: the caller decides where the text is shown.
template <class T>
class Outcome {
public:
    Outcome(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    static Outcome failure(std::string text, FailureKind kind = FailureKind::RefusedByCheck) {
        return Outcome(Failure{std::move(text), kind});
    }

    bool succeeded() const { return std::holds_alternative<T>(state_); }
    const std::string& failureText() const { return std::get<Failure>(state_).text; }
    FailureKind failureKind() const { return std::get<Failure>(state_).kind; }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }

private:
    struct Failure {
        std::string text;
        FailureKind kind;
    };
    explicit Outcome(Failure failure) : state_(std::move(failure)) {}

    std::variant<Failure, T> state_;
};

}  // namespace vindle
