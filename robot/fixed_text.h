#pragma once
// A text of bounded length stored in place: copying it copies bytes, never the heap.

#include <cstddef>
#include <ostream>
#include <string_view>

// Up to Capacity characters, always followed by zeros to the end of the array, so two
// equal texts are equal byte for byte.
template <std::size_t Capacity>
struct FixedText {
    char chars[Capacity + 1]; // the characters, then zeros

    // Stores text, cut to Capacity characters.
    FixedText& operator=(std::string_view text)
    {
        const std::size_t n = text.size() < Capacity ? text.size() : Capacity;
        for (std::size_t i = 0; i < n; ++i) chars[i] = text[i];
        for (std::size_t i = n; i <= Capacity; ++i) chars[i] = '\0';
        return *this;
    }
    // The stored characters.
    std::string_view view() const
    {
        std::size_t n = 0;
        while (n < Capacity && chars[n] != '\0') ++n;
        return std::string_view(chars, n);
    }
    // The stored characters.
    operator std::string_view() const { return view(); }
    // True when nothing is stored.
    bool empty() const { return chars[0] == '\0'; }
};

// Texts compare by their characters.
template <std::size_t N>
bool operator==(const FixedText<N>& a, const FixedText<N>& b) { return a.view() == b.view(); }
// A stored text compares with any other text by its characters.
template <std::size_t N>
bool operator==(const FixedText<N>& a, std::string_view b) { return a.view() == b; }
// Writes the characters (for test messages).
template <std::size_t N>
std::ostream& operator<<(std::ostream& out, const FixedText<N>& text) { return out << text.view(); }
