#pragma once
#include <QLocale>

// Sets the default locale for one scope of a test and restores the one
// before it, also when the test fails half-way.
class TLocaleScope {
public:
    explicit TLocaleScope(const QLocale& Locale) { QLocale::setDefault(Locale); }
    explicit TLocaleScope(const QString& Name) : TLocaleScope(QLocale(Name)) {}
    ~TLocaleScope() { QLocale::setDefault(FOld); }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    QLocale FOld;
};
