/*
 * Moves settings between one section of the ini file and typed values. The type of the key
 * constant picks the ReadSetting or WriteSetting overload, which converts the key's UTF-8 name to
 * the file's code page and passes the default along. LoadSetupValues builds the setup page's
 * values from these reads and clamps the numbers; SaveSetupValues collects the values and hands
 * them over in one call. The password has two forms on the way: a digest after a load, plain text
 * once the user has typed it, and the save hashes just the second.
 */
#include "settings/Settings.h"
#include <QCryptographicHash>
#include <algorithm>

namespace {
// Key names are written in UTF-8 in the source and live as code page 1252 in the file.
AnsiString Ansi(const char* Utf8) { return QStringToAnsi(QString::fromUtf8(Utf8)); }
// Made on the first call and kept for the rest of the run, so the returned reference stays valid.
const AnsiString& Section()
{
    static const AnsiString S = SettingsKeys::Section;
    return S;
}
}

AnsiString ReadSetting(const TIniFile& Ini, const TStringKey& Key)
{
    return Ini.ReadString(Section(), Ansi(Key.Name), Ansi(Key.Default));
}

bool ReadSetting(const TIniFile& Ini, const TBoolKey& Key)
{
    return Ini.ReadBool(Section(), Ansi(Key.Name), Key.Default);
}

int ReadSetting(const TIniFile& Ini, const TIntKey& Key)
{
    return Ini.ReadInteger(Section(), Ansi(Key.Name), Key.Default);
}

void WriteSetting(TIniFile& Ini, const TStringKey& Key, const AnsiString& Value)
{
    Ini.WriteString(Section(), Ansi(Key.Name), Value);
}

void WriteSetting(TIniFile& Ini, const TBoolKey& Key, bool Value)
{
    Ini.WriteBool(Section(), Ansi(Key.Name), Value);
}

void WriteSetting(TIniFile& Ini, const TIntKey& Key, int Value)
{
    Ini.WriteInteger(Section(), Ansi(Key.Name), Value);
}

AnsiString Md5Hex(const AnsiString& Text)
{
    return QCryptographicHash::hash(Text, QCryptographicHash::Md5).toHex();
}

TCredentials ReadCredentials(const TIniFile& Ini)
{
    return {ReadSetting(Ini, SettingsKeys::Mobilnummer), ReadSetting(Ini, SettingsKeys::Adgangskode)};
}

bool HasCredentials(const TIniFile& Ini)
{
    const TCredentials C = ReadCredentials(Ini);
    // The length is 32 because Md5Hex writes 16 bytes as two digits each.
    return !TrimAnsi(C.Mobile).isEmpty() && TrimAnsi(C.Digest).size() == 32;
}

int LowBalanceThreshold(const TIniFile& Ini)
{
    return std::clamp(ReadSetting(Ini, SettingsKeys::AdvarSaldoUnder), AdvarSaldoMin, AdvarSaldoMax);
}

TSetupValues LoadSetupValues(const TIniFile& Ini)
{
    using namespace SettingsKeys;
    TSetupValues V;
    V.Mobilnummer = ReadSetting(Ini, Mobilnummer);
    V.Adgangskode = ReadSetting(Ini, Adgangskode);
    V.CheckMobilOgKode = ReadSetting(Ini, CheckMobilOgKode);
    V.BekraeftAfsendelse = ReadSetting(Ini, BekraeftAfsendelse);
    V.BekraeftAfsendelseAntal
        = std::clamp(ReadSetting(Ini, BekraeftAfsendelseAntal), BekraeftAfsendelseMin, BekraeftAfsendelseMax);
    // A stored 5 is shown as 10 and a stored 90 as 60; the file itself changes at the next save.
    V.HentSaldoMinutter = std::clamp(ReadSetting(Ini, HentSaldoMinutter), HentSaldoMin, HentSaldoMax);
    V.StartMedWindows = ReadSetting(Ini, StartMedWindows);
    V.SendTilTray = ReadSetting(Ini, SendTilTray);
    V.AdvarSaldoUnder = LowBalanceThreshold(Ini);
    return V;
}

void SaveSetupValues(TIniFile& Ini, const TSetupValues& V, bool PasswordEdited)
{
    using namespace SettingsKeys;
    // One replacement of the file: a failure or a kill half-way leaves the
    // old settings whole, never a new mobile number with the old digest.
    QList<std::pair<AnsiString, AnsiString>> Values;
    const auto Add = [&](const char* Key, const AnsiString& Value) { Values.append({Ansi(Key), Value}); };
    const auto Flag = [](bool Value) { return AnsiString(Value ? "1" : "0"); };
    Add(Mobilnummer.Name, V.Mobilnummer);
    // Without an edit the field still holds the digest that was loaded, and hashing that again
    // would lose the password.
    if (PasswordEdited)
        Add(Adgangskode.Name, Md5Hex(V.Adgangskode));
    Add(CheckMobilOgKode.Name, Flag(V.CheckMobilOgKode));
    Add(BekraeftAfsendelse.Name, Flag(V.BekraeftAfsendelse));
    Add(BekraeftAfsendelseAntal.Name, AnsiString::number(V.BekraeftAfsendelseAntal));
    Add(HentSaldoMinutter.Name, AnsiString::number(V.HentSaldoMinutter));
    Add(StartMedWindows.Name, Flag(V.StartMedWindows));
    Add(SendTilTray.Name, Flag(V.SendTilTray));
    // Read as text with an empty default, a missing key gives an empty string and a stored 0 gives
    // "0"; the integer read could not tell the two apart.
    const bool AdvarSaldoStored = !ReadSetting(Ini, TStringKey{AdvarSaldoUnder.Name, ""}).isEmpty();
    if (V.AdvarSaldoUnder != AdvarSaldoUnder.Default || AdvarSaldoStored)
        Add(AdvarSaldoUnder.Name, AnsiString::number(V.AdvarSaldoUnder));
    // The :: is needed: with SettingsKeys opened in this function, a plain Section would be
    // ambiguous between its constant and the function above.
    Ini.WriteStrings(::Section(), Values);
}

int WholeNumberFieldValue(QStringView Text, int Minimum, int Maximum)
{
    Text = Text.trimmed();
    qsizetype I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == u'+' || Text[I] == u'-')) {
        Negative = Text[I] == u'-';
        ++I;
    }
    if (I >= Text.size())
        return Minimum;
    // Saturates instead of overflowing: every whole number beyond the int
    // range lies outside the field's range as well.
    constexpr qint64 Cap = qint64(1) << 40;
    qint64 Magnitude = 0;
    for (; I < Text.size(); ++I) {
        const char16_t C = Text[I].unicode();
        if (C < u'0' || C > u'9')
            return Minimum;
        // At the cap the next step is at most 10 * 2^40 + 9, far inside qint64, and comes back to
        // the cap. With a range of 10 to 60, "+075" builds 0, 7, 75 and ends as 60.
        Magnitude = std::min(Cap, Magnitude * 10 + (C - u'0'));
    }
    const qint64 Value = Negative ? -Magnitude : Magnitude;
    return int(std::clamp<qint64>(Value, Minimum, Maximum));
}

bool WholeNumberFieldAccepts(QChar C)
{
    return (C >= u'0' && C <= u'9') || C == u'+' || C == u'-' || C == u'.';
}
