/*
 * Turns the raw argument bytes of a command into a TParseResult, and holds the Danish usage and
 * help texts. One pass sorts the arguments into options, looked up in a table, and positionals;
 * only then are the positionals split into recipients and text, since --standard may stand after
 * them. The moment of --senere is read last and compared with the caller's Now. A fault does not
 * stop the reading: the first one is kept and put into the result at the end, so a later --help
 * can still win.
 */
#include "cli/SendOptions.h"
#include <QRegularExpression>

// The pattern settles the shape, QDate and QTime the ranges, and the way back through QDateTime
// whether the local clock shows that time. "2026-02-30T09:00" fits the pattern but gives an
// invalid date. Each failure returns a null QDateTime, so a caller needs to test only isValid().
QDateTime ParseSendMoment(const QString& Text)
{
    // Static, so the pattern is compiled once. Without the Unicode option \d takes ASCII digits
    // only, so toInt can read what is captured.
    static const QRegularExpression Form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch M = Form.match(Text);
    if (!M.hasMatch())
        return {};
    const QDate Date(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt());
    // A seconds group that did not take part is captured as empty, so "09:00" means 09:00:00.
    const QTime Time(M.captured(4).toInt(), M.captured(5).toInt(),
                     M.captured(6).isEmpty() ? 0 : M.captured(6).toInt());
    if (!Date.isValid() || !Time.isValid())
        return {};
    // A date and a time alone make a local moment. An hour that the autumn change repeats passes
    // the check below, as its date and time come back unchanged.
    const QDateTime Moment(Date, Time);
    // A time in the hour the clock skips comes back moved: it is no moment
    // of this day, and sending at a guessed one would surprise.
    if (!Moment.isValid() || Moment.date() != Date || Moment.time() != Time)
        return {};
    return Moment;
}

namespace {

// What an option does, apart from its spelling: "-h" and "--help" share one value. None stands in
// no row of the table.
enum class TOption { None, Group, From, Standard, Later, Replace, DryRun, Yes, Json, Help, Version };

// TakesValue decides whether the next argument is consumed; a wrong flag would make a recipient a
// value, or a value a recipient.
struct TOptionName {
    const char* Name;
    TOption Option;
    bool TakesValue;
};

// A new option needs a row here, a case in the switch of ParseSendOptions and a line in HelpText.
constexpr TOptionName Options[] = {
    {"--gruppe", TOption::Group, true},     {"--fra", TOption::From, true},
    {"--standard", TOption::Standard, true}, {"--senere", TOption::Later, true},
    {"--erstat", TOption::Replace, false},  {"--proev", TOption::DryRun, false},
    {"--ja", TOption::Yes, false},          {"--json", TOption::Json, false},
    {"--help", TOption::Help, false},       {"-h", TOption::Help, false},
    {"--version", TOption::Version, false},
};

// Compares whole names, case included: "--Ja" and "--grup" find nothing. The pointer returned goes
// into the static table and stays valid.
const TOptionName* FindOption(const QByteArray& Name)
{
    for (const TOptionName& O : Options)
        if (Name == O.Name)
            return &O;
    return nullptr;
}

QString Quoted(const QByteArray& Bytes)
{
    // An argument that is no UTF-8 is shown as far as it can be.
    return QStringLiteral("\"") + QString::fromUtf8(Bytes) + QStringLiteral("\"");
}

} // namespace

// "--gruppe Vagt 12345678 Hej" gives the group Vagt and two positionals, of which the last becomes
// Text and the other a recipient. On a fault Options may be partly filled, so a caller must look
// at Status first.
TParseResult ParseSendOptions(const QList<QByteArray>& Arguments, const QDateTime& Now)
{
    TParseResult R;
    if (Arguments.isEmpty()) {
        R.Status = TParseStatus::NoArguments;
        return R;
    }
    // The first fault found is the one told; --help and --version, wherever
    // they stand among the options, win over it.
    TParseStatus Fault = TParseStatus::Ok;
    QString FaultText;
    // Keeps the first fault only and does not leave the loop, so each place that calls it must
    // itself pass over the faulty argument. The order of the checks decides what the user is told.
    const auto Fail = [&](TParseStatus Status, const QString& Text) {
        if (Fault == TParseStatus::Ok) {
            Fault = Status;
            FaultText = Text;
        }
    };
    bool Help = false;
    bool Version = false;
    bool SeenFrom = false;
    bool SeenStandard = false;
    bool SeenLater = false;
    QString LaterText;
    QList<QByteArray> Positionals;
    TSendOptions& O = R.Options;

    bool OptionsEnded = false;
    for (qsizetype I = 0; I < Arguments.size(); ++I) {
        const QByteArray& Arg = Arguments[I];
        // An empty argument is a positional too. After "--" even "--ja" is a recipient or the
        // text.
        if (OptionsEnded || Arg == "-" || !Arg.startsWith('-')) {
            Positionals.append(Arg);
            continue;
        }
        // Only the first "--" is swallowed; a second one comes after OptionsEnded is set and is
        // kept as a positional.
        if (Arg == "--") {
            OptionsEnded = true;
            continue;
        }
        // "--fra=12345678" as well as "--fra 12345678".
        const qsizetype Equals = Arg.startsWith("--") ? Arg.indexOf('=') : -1;
        // The split is at the first '=', so later ones stay in the value. "-h=1" is not split and
        // is therefore unknown.
        const QByteArray Name = Equals >= 0 ? Arg.left(Equals) : Arg;
        const TOptionName* Found = FindOption(Name);
        if (!Found) {
            Fail(TParseStatus::UsageError, QString::fromUtf8("Ukendt valg %1.").arg(Quoted(Name)));
            continue;
        }
        QByteArray Value;
        if (Found->TakesValue) {
            // A value joined by '=' may begin with "--", a separate one may not. "--fra=" takes
            // the empty value and leaves the next argument alone.
            if (Equals >= 0) {
                Value = Arg.mid(Equals + 1);
            } else if (I + 1 < Arguments.size() && !Arguments[I + 1].startsWith("--")) {
                // A value never begins with "--": "--fra --ja" has lost its value.
                Value = Arguments[++I];
            } else {
                Fail(TParseStatus::UsageError, QString::fromUtf8("%1 mangler en værdi.").arg(QString::fromUtf8(Name)));
                continue;
            }
            // Refusing an empty value lets an empty From or Standard mean "not given" to the code
            // that reads the options.
            if (Value.isEmpty()) {
                Fail(TParseStatus::UsageError, QString::fromUtf8("%1 mangler en værdi.").arg(QString::fromUtf8(Name)));
                continue;
            }
            // Checked before decoding, since fromUtf8 would silently put replacement characters in
            // place of the bad bytes.
            if (FirstInvalidUtf8(Value) >= 0) {
                Fail(TParseStatus::BadInput,
                     QString::fromUtf8("Værdien af %1 er ikke gyldig UTF-8.").arg(QString::fromUtf8(Name)));
                continue;
            }
        } else if (Equals >= 0) {
            Fail(TParseStatus::UsageError, QString::fromUtf8("%1 tager ingen værdi.").arg(QString::fromUtf8(Name)));
            continue;
        }
        const QString Text = QString::fromUtf8(Value);
        // For options that hold one value: a second --fra is a fault, not a quiet change of
        // sender. Flags may be repeated, and --gruppe collects.
        const auto Once = [&](bool& Seen) {
            if (Seen)
                Fail(TParseStatus::UsageError, QString::fromUtf8("%1 må kun gives én gang.").arg(QString::fromUtf8(Name)));
            Seen = true;
        };
        switch (Found->Option) {
        case TOption::Group:
            O.Groups.append(Text);
            break;
        case TOption::From:
            Once(SeenFrom);
            O.From = Text;
            break;
        case TOption::Standard:
            Once(SeenStandard);
            O.Standard = Text;
            break;
        case TOption::Later:
            Once(SeenLater);
            O.Later = true;
            // Kept as text until the loop is done, so a bad moment is told only when nothing
            // before it is wrong.
            LaterText = Text;
            break;
        case TOption::Replace: O.Replace = true; break;
        case TOption::DryRun: O.DryRun = true; break;
        case TOption::Yes: O.AssumeYes = true; break;
        case TOption::Json: O.Json = true; break;
        case TOption::Help: Help = true; break;
        case TOption::Version: Version = true; break;
        case TOption::None: break;
        }
    }
    // Stands before the checks of text and recipients, or "--help" alone would be a fault for
    // lacking them. "--fra --help" also gives the help, though a fault was recorded. With both
    // asked for, help wins.
    if (Help || Version) {
        R.Status = Help ? TParseStatus::Help : TParseStatus::Version;
        R.Options = {};
        return R;
    }

    // How many positionals, from the front, are recipients. Without --standard, "12345678 Hej"
    // takes it from 2 to 1, and "Hej" alone to 0: the single positional is the text, and the
    // recipient is what is missing.
    qsizetype RecipientCount = Positionals.size();
    if (!SeenStandard) {
        if (Positionals.isEmpty()) {
            Fail(TParseStatus::UsageError, QString::fromUtf8("Der mangler en tekst (eller --standard NAVN)."));
        } else {
            const QByteArray& Last = Positionals.last();
            RecipientCount = Positionals.size() - 1;
            if (Last == "-") {
                O.TextFromInput = true;
            } else if (FirstInvalidUtf8(Last) >= 0) {
                // The position counts from 0 and the message from 1: a fault in the very first
                // byte is told as byte 1.
                Fail(TParseStatus::BadInput, QString::fromUtf8("Teksten er ikke gyldig UTF-8 (byte %1).")
                                                 .arg(FirstInvalidUtf8(Last) + 1));
            } else {
                // Kept as bytes, since PrepareSend does the conversion, where Replace has its say.
                // An empty argument passes here.
                O.Text = Last;
            }
        }
    }
    for (qsizetype I = 0; I < RecipientCount; ++I) {
        const QByteArray& P = Positionals[I];
        if (P == "-")
            Fail(TParseStatus::UsageError,
                 SeenStandard ? QString::fromUtf8("\"-\" (tekst fra standard input) kan ikke bruges med --standard.")
                              : QString::fromUtf8("\"-\" (tekst fra standard input) skal stå sidst."));
        else if (FirstInvalidUtf8(P) >= 0)
            Fail(TParseStatus::BadInput, QString::fromUtf8("Modtageren %1 er ikke gyldig UTF-8.").arg(Quoted(P)));
        else
            O.Recipients.append(QString::fromUtf8(P));
    }
    // Counts positionals, not O.Recipients: one that was refused above is faulty, not missing.
    // Groups alone are enough.
    if (RecipientCount <= 0 && O.Groups.isEmpty())
        Fail(TParseStatus::UsageError, QString::fromUtf8("Der mangler en modtager (et nummer, et navn eller --gruppe NAVN)."));

    // A moment equal to Now is refused too. Now may carry a fraction: at 09:00:00.250, "09:00" has
    // passed.
    if (O.Later) {
        O.Moment = ParseSendMoment(LaterText);
        if (!O.Moment.isValid())
            Fail(TParseStatus::BadInput,
                 QString::fromUtf8("--senere %1 er ikke et tidspunkt som 2026-12-24T09:00 (lokal tid).").arg(LaterText));
        else if (O.Moment <= Now)
            Fail(TParseStatus::BadInput,
                 QString::fromUtf8("--senere %1 er ikke i fremtiden.").arg(LaterText));
    }

    if (Fault != TParseStatus::Ok) {
        R.Status = Fault;
        R.Error = FaultText;
    }
    return R;
}

// The two lines of syntax stand at the top of HelpText as well and must be changed in both.
QString UsageText()
{
    return QString::fromUtf8("Brug: pelkovivozav-send [VALG] MODTAGER... TEKST\n"
                             "      pelkovivozav-send [VALG] --standard NAVN MODTAGER...\n"
                             "Se 'pelkovivozav-send --help'.\n");
}

// Written by hand, not built from the table: the options must be kept in step with Options, and
// the exit statuses with ExitStatusFor.
QString HelpText()
{
    return QString::fromUtf8(
        "Brug: pelkovivozav-send [VALG] MODTAGER... TEKST\n"
        "      pelkovivozav-send [VALG] --standard NAVN MODTAGER...\n"
        "\n"
        "Sender en SMS gennem Pelko med den konto, adressebog og de standard beskeder,\n"
        "der er sat op i Pelko Vivozav. Kører vinduet, sendes SMS´en gennem det.\n"
        "\n"
        "MODTAGER er et nummer (mindst 6 cifre; mellemrum og bindestreger tæller ikke)\n"
        "eller en persons navn fra adressebogen, \"Fornavn Efternavn\" som i træet\n"
        "(store og små bogstaver ens). TEKST er beskeden; \"-\" læser den fra standard\n"
        "input. Tekst gives som UTF-8; hvert linjeskift sendes som i vinduet, og\n"
        "linjeskift til sidst fjernes.\n"
        "\n"
        "Felter i teksten giver hver modtager sin egen SMS: {fornavn}, {efternavn},\n"
        "{navn} (fornavn og efternavn) og {nummer}. Et nummer uden person har kun\n"
        "{nummer}. I en tekst med felter skrives { og } som {{ og }}.\n"
        "\n"
        "Valg:\n"
        "  --gruppe NAVN     send også til alle i gruppen (kan gives flere gange)\n"
        "  --fra NUMMER      afsendernummer\n"
        "  --standard NAVN   send standard beskeden NAVN; alle andre argumenter er modtagere\n"
        "  --senere TID      send på tidspunktet TID, lokal tid: 2026-12-24T09:00[:00]\n"
        "  --erstat          tegn, som en SMS ikke kan bære, sendes som \"?\" i stedet for\n"
        "                    at give en fejl\n"
        "  --proev           vis hvad der ville blive sendt, og send intet\n"
        "  --ja              svar ja til spørgsmålene før afsendelse (bekræftelse, saldo)\n"
        "  --json            skriv resultatet som ét JSON-objekt\n"
        "  -h, --help        vis denne hjælp\n"
        "  --version         vis programmets version\n"
        "  --                resten er modtagere og tekst, også hvis de begynder med \"-\"\n"
        "\n"
        "Afslutningskoder:\n"
        "   0  sendt, eller modtaget til afsendelse senere (eller --proev)\n"
        "   1  ikke sendt: Pelko afviste SMS´en, eller du svarede nej; eller nogle af\n"
        "      flere personlige SMS´er kom ikke frem (de er nævnt)\n"
        "  64  forkert brug: ukendt valg, manglende værdi, modtager eller tekst, eller et\n"
        "      spørgsmål uden terminal at svare fra (brug --ja)\n"
        "  65  forkerte data: nummer, navn, gruppe, tegn, tom tekst, tidspunkt der er gået\n"
        "  69  ikke sendt: der er ingen forbindelse til Pelko\n"
        "  74  en datafil kunne ikke læses\n"
        "  75  ikke sendt, prøv igen senere: Pelko Vivozav er optaget\n"
        "  76  uvist om SMS´en blev sendt: Pelko svarede ikke (send ikke bare igen)\n"
        "  77  Pelko afviste mobilnummer eller adgangskode\n"
        "  78  mobilnummer og adgangskode er ikke sat op i Pelko Vivozav\n"
        "\n"
        "Eksempel (cron, hverdage kl. 7.30):\n"
        "  30 7 * * 1-5  pelkovivozav-send --gruppe Vagt \"Husk mødet kl. 9\"\n"
        "\n"
        "Se pelkovivozav-send(1).\n");
}
