// Splits a fuzz input into typed values. Numbers are taken from the end of
// the input, byte strings from its start, so that a mutation of one kind of
// value leaves the others where they were (the layout libFuzzer's own data
// provider uses; stored inputs mean the same to both). Once the input is used
// up every value is 0 (or the low end of its range) and every string empty.
#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining_bytes() const { return m_size; }

    // A value in lo..hi from as many end bytes as the range needs.
    template <typename T> T ConsumeIntegralInRange(T lo, T hi)
    {
        static_assert(std::is_integral<T>::value, "integral types only");
        if (lo > hi)
            return lo;
        const uint64_t range = (uint64_t)hi - (uint64_t)lo;
        uint64_t result = 0;
        size_t bits = 0;
        while (bits < sizeof(T) * 8 && (range >> bits) > 0 && m_size != 0) {
            --m_size;
            result = (result << 8) | m_data[m_size];
            bits += 8;
        }
        if (range != std::numeric_limits<uint64_t>::max())
            result = result % (range + 1);
        return (T)((uint64_t)lo + result);
    }

    template <typename T> T ConsumeIntegral()
    {
        return ConsumeIntegralInRange<T>(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }

    bool ConsumeBool() { return (ConsumeIntegral<uint8_t>() & 1) != 0; }

    // Up to n bytes from the start.
    template <typename T> std::vector<T> ConsumeBytes(size_t n)
    {
        static_assert(sizeof(T) == 1, "byte types only");
        if (n > m_size)
            n = m_size;
        std::vector<T> out(n);
        if (n)
            memcpy(out.data(), m_data, n);
        m_data += n;
        m_size -= n;
        return out;
    }

    template <typename T> std::vector<T> ConsumeRemainingBytes() { return ConsumeBytes<T>(m_size); }

private:
    const uint8_t *m_data;
    size_t m_size;
};

#endif
