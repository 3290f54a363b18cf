/*
 * Checks one character at a time: the lead byte fixes the length and the smallest code point
 * allowed, then the continuation bytes are folded in and the result is range-checked.
 */
#include "platform/Utf8.h"

qsizetype FirstInvalidUtf8(QByteArrayView Bytes)
{
    const auto* D = reinterpret_cast<const unsigned char*>(Bytes.data());
    const qsizetype N = Bytes.size();
    qsizetype I = 0;
    while (I < N) {
        const unsigned char B = D[I];
        if (B < 0x80) {
            ++I;
            continue;
        }
        int More;
        char32_t C;
        char32_t Least;
        if (B >= 0xC2 && B <= 0xDF) {
            More = 1, C = B & 0x1F, Least = 0x80;
        } else if (B >= 0xE0 && B <= 0xEF) {
            More = 2, C = B & 0x0F, Least = 0x800;
        } else if (B >= 0xF0 && B <= 0xF4) {
            More = 3, C = B & 0x07, Least = 0x10000;
        } else {
            return I; // a continuation byte, C0/C1 (always overlong) or F5..FF
        }
        for (int K = 1; K <= More; ++K) {
            // The bound is tested first, so a character cut off by the end is not read past: E2 82
            // alone returns the offset of E2.
            if (I + K >= N || (D[I + K] & 0xC0) != 0x80)
                return I;
            C = (C << 6) | (D[I + K] & 0x3F);
        }
        // Lead bytes alone let these through: E0 80 80 gives 0, below 0x800, and ED A0 80 gives
        // 0xD800.
        if (C < Least || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
            return I;
        I += More + 1;
    }
    return -1;
}
