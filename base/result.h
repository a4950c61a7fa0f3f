// The one way a call that can fail answers: its value, or why it failed. The
// reason is plain words for the user (std::string) unless the caller needs
// more: the codecs give the line too, the dialog's file routines a kind. What
// is not a failure but one of a command's ends (a chip that differs, a
// command interrupted) is an outcome enum or a report, never an error here.
//
//     Result<uint32_t> ParseDelay(...);   return value; / return Fail{"why"};
//     Status SaveFile(...);               return {};    / return Fail{"why"};
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

template <class E> struct Fail {
    explicit Fail(E why) : error(std::move(why)) {}
    E error;
};
Fail(const char *)->Fail<std::string>;

template <class T, class E = std::string> class [[nodiscard]] Result {
  public:
    template <class U, class = std::enable_if_t<std::is_convertible_v<U &&, T>>>
    Result(U &&value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class F>
    Result(Fail<F> fail) : state_(std::in_place_index<1>, std::move(fail.error)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T &Value() { return std::get<0>(state_); }
    const T &Value() const { return std::get<0>(state_); }
    T &operator*() { return Value(); }
    const T &operator*() const { return Value(); }
    T *operator->() { return &Value(); }
    const T *operator->() const { return &Value(); }

    const E &Error() const { return std::get<1>(state_); }

  private:
    std::variant<T, E> state_;
};

template <class E> class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    template <class F> Result(Fail<F> fail) : error_(std::move(fail.error)) {}

    bool Ok() const { return !error_; }
    explicit operator bool() const { return Ok(); }
    const E &Error() const { return *error_; }

  private:
    std::optional<E> error_;
};

// A call that gives nothing back but may fail.
using Status = Result<void>;
