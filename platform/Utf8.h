#pragma once
#include <QByteArrayView>

// Where well-formed UTF-8 ends: the byte offset of the first byte that does
// not begin a well-formed character (overlong forms, surrogates and code
// points past U+10FFFF are not well-formed), or -1 for valid text. Text
// that passes decodes and encodes back to the same bytes.
qsizetype FirstInvalidUtf8(QByteArrayView Bytes);
inline bool IsUtf8(QByteArrayView Bytes) { return FirstInvalidUtf8(Bytes) < 0; }
