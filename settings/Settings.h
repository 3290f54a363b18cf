#pragma once
#include "platform/AnsiText.h"
#include "platform/IniFile.h"
#include "PvConfig.h"

// Every key of section "System", declared once with its type and default.
// The setup controls carry no hints: each key is named once here, and
// LoadSetupValues and SaveSetupValues tie it to its field of TSetupValues,
// which the setup page's load and save fill from and into the controls.
struct TStringKey { const char* Name; const char* Default; };
struct TBoolKey { const char* Name; bool Default; };
struct TIntKey { const char* Name; int Default; };

namespace SettingsKeys {
inline constexpr const char* Section = "System";
inline constexpr TStringKey Mobilnummer{"Mobilnummer", ""};
inline constexpr TStringKey Adgangskode{"Adgangskode", ""};
inline constexpr TBoolKey CheckMobilOgKode{"Check mobil og kode ved program start", true};
inline constexpr TBoolKey BekraeftAfsendelse{"Bekræft afsendelse", false};
inline constexpr TIntKey BekraeftAfsendelseAntal{"Bekræft afsendelse ved antal", 0};
inline constexpr TIntKey HentSaldoMinutter{"Hent saldo antal minutter", 10};
// These two keys keep the wording of the first captions ("Windows", "tray")
// although the setup page now says "skrivebordet" and
// "meddelelsesområdet": a settings file written before reads the same.
inline constexpr TBoolKey StartMedWindows{"Start sammen med Windows", false};
inline constexpr TBoolKey SendTilTray{"Send til tray", false};
// Whole kroner; 0 is no low-balance notice.
inline constexpr TIntKey AdvarSaldoUnder{"Advar ved saldo under", 0};
inline constexpr TStringKey KlientVersion{"Klient version", ""};
}

// The program's version, stored under "Klient version" and reported to the
// update check.
inline constexpr const char* ClientVersion = PV_VERSION;

AnsiString ReadSetting(const TIniFile& Ini, const TStringKey& Key);
bool ReadSetting(const TIniFile& Ini, const TBoolKey& Key);
int ReadSetting(const TIniFile& Ini, const TIntKey& Key);
void WriteSetting(TIniFile& Ini, const TStringKey& Key, const AnsiString& Value);
void WriteSetting(TIniFile& Ini, const TBoolKey& Key, bool Value);
void WriteSetting(TIniFile& Ini, const TIntKey& Key, int Value);

// MD5 (RFC 1321) of the code page 1252 bytes as 32 lowercase hex digits. The
// password is stored and sent only in this form.
AnsiString Md5Hex(const AnsiString& Text);

struct TCredentials {
    AnsiString Mobile; // as stored, untrimmed
    AnsiString Digest; // as stored, untrimmed
};
TCredentials ReadCredentials(const TIniFile& Ini);
// A mobile number that is not blank and a digest of exactly 32 characters
// (both trimmed); the characters of the digest are not examined.
bool HasCredentials(const TIniFile& Ini);

// What the setup page shows and saves, without any widget.
struct TSetupValues {
    AnsiString Mobilnummer;
    AnsiString Adgangskode;   // the stored digest when loaded; the typed password when edited
    bool CheckMobilOgKode = true;
    bool BekraeftAfsendelse = false;
    int BekraeftAfsendelseAntal = 0;
    int HentSaldoMinutter = 10;
    bool StartMedWindows = false;
    bool SendTilTray = false;
    int AdvarSaldoUnder = 0;
};

// Ranges of the setup page's whole-number fields.
inline constexpr int BekraeftAfsendelseMin = 0, BekraeftAfsendelseMax = 999;
inline constexpr int HentSaldoMin = 10, HentSaldoMax = 60;
inline constexpr int AdvarSaldoMin = 0, AdvarSaldoMax = 99999;

// The setup page's whole-number fields hold the ASCII digits the settings
// file holds, whatever digits the user's locale writes. A field's value for
// its text: an optional sign and digits, brought into Minimum..Maximum (a
// whole number of any length outside the range gives the nearer end); text
// that is no whole number (empty, a sign alone, a decimal point, any other
// character) gives Minimum.
int WholeNumberFieldValue(QStringView Text, int Minimum, int Maximum);
// The characters that may be typed into such a field: the sign characters,
// the ASCII digits and the decimal separator ".". Any other is refused.
bool WholeNumberFieldAccepts(QChar C);

// The low-balance amount in whole kroner as every reader takes it, the
// setup page and the notice alike: brought into the field's range, so that
// a hand-edited file can neither switch the notice on with an amount the
// page cannot show nor warn at an absurd one. 0 is no notice.
int LowBalanceThreshold(const TIniFile& Ini);

// Reads the page's values, brought into the fields' ranges.
TSetupValues LoadSetupValues(const TIniFile& Ini);
// Writes the page's values in the page's order, in one replacement of the
// file (a failed save leaves every old value); the password is hashed and
// written only when it was edited. The low-balance amount is written only
// when it is set or the file already holds it, so that a save that leaves
// it off writes the file as before it existed.
void SaveSetupValues(TIniFile& Ini, const TSetupValues& Values, bool PasswordEdited);
