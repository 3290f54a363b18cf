#pragma once
#include <QByteArray>

// Plain text search and replace on 8-bit text; there is no XML parser.
// Tag is an opening tag with its angle brackets, e.g. "<ResultCode>".
// "<Tag>" -> "</Tag>" and "<Tag>" -> "<Tag />".
QByteArray ClosingTag(const QByteArray& Tag);
QByteArray SelfClosingTag(const QByteArray& Tag);
QByteArray GetElementText(const QByteArray& Text, const QByteArray& Tag);
void SetElementText(const QByteArray& Tag, QByteArray& Text, const QByteArray& Value);
QByteArray XmlEscape(const QByteArray& Text);
QByteArray XmlUnescape(const QByteArray& Text);
