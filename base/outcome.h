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

// Where a failure's text begins in the window's information box: most failures of the analysis
// leave its first line empty and begin on the second, a few (the base address, an invalid module)
// begin on the first. The text itself never holds that empty line: shownFailureText adds it where
// the text is shown as the window shows it.
enum class TextStart { FirstLine, SecondLine };

// Either the value a stage produced or the failure that ended it: its kind, its text and where the
// text begins. Failures are values: the caller decides where the text is shown.
template <class T>
class Outcome {
public:
    Outcome(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    static Outcome failure(std::string text, FailureKind kind = FailureKind::RefusedByCheck,
                           TextStart start = TextStart::FirstLine) {
        return Outcome(Failure{std::move(text), kind, start});
    }
    // The failure of another stage, handed on as it is.
    template <class U>
    static Outcome failureOf(const Outcome<U>& other) {
        return failure(other.failureText(), other.failureKind(), other.failureStart());
    }

    bool succeeded() const { return std::holds_alternative<T>(state_); }
    const std::string& failureText() const { return std::get<Failure>(state_).text; }
    FailureKind failureKind() const { return std::get<Failure>(state_).kind; }
    TextStart failureStart() const { return std::get<Failure>(state_).start; }
    // The text as the window's information box shows it: after an empty first line when it
    // begins on the second.
    std::string shownFailureText() const {
        const Failure& failure = std::get<Failure>(state_);
        return failure.start == TextStart::SecondLine ? "\n" + failure.text : failure.text;
    }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }

private:
    struct Failure {
        std::string text;
        FailureKind kind;
        TextStart start;
    };
    explicit Outcome(Failure failure) : state_(std::move(failure)) {}

    std::variant<Failure, T> state_;
};

}  // namespace vindle
