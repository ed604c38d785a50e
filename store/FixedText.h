#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace korivano {

// A text joined at compile time: SQL statements and JSON member heads made of
// the named tables and keys cost no more than the literals they replace.
template <std::size_t N> struct FixedText {
    char chars[N + 1]{};

    static constexpr std::size_t size() { return N; }
    constexpr const char* c_str() const { return chars; }
    constexpr std::string_view view() const { return {chars, N}; }
    constexpr operator std::string_view() const { return view(); }
    std::string str() const { return std::string(chars, N); }
};

namespace detail {
template <class T> struct TextLength;
template <std::size_t N> struct TextLength<char[N]> : std::integral_constant<std::size_t, N - 1> {};
template <std::size_t N> struct TextLength<FixedText<N>> : std::integral_constant<std::size_t, N> {};

template <std::size_t N> constexpr std::string_view textOf(const char (&text)[N]) {
    return {text, N - 1};
}
template <std::size_t N> constexpr std::string_view textOf(const FixedText<N>& text) {
    return text.view();
}
} // namespace detail

// Joins literals, named constants (char arrays) and other joined texts, always
// at compile time.
template <class... Parts> consteval auto joinText(const Parts&... parts) {
    FixedText<(detail::TextLength<Parts>::value + ...)> out;
    std::size_t at = 0;
    for (std::string_view part : {detail::textOf(parts)...})
        for (char c : part)
            out.chars[at++] = c;
    return out;
}

} // namespace korivano
