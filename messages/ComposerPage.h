#pragma once
// The composer, the right half of "Send SMS": the sender number, the time
// to send at, a standard message to start from, the message and its
// figures (characters, messages, price), and sending. The recipients come
// from the address book page; the account sends and answers.
#include "messages/SendRequest.h"
#include "platform/AnsiText.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class TAccount;
class TIniFile;
class TPageHost;

// The field where extra numbers are typed (on the address book page): read
// at each send, and given a failed send's numbers back when it is empty.
struct TExtraNumbersField {
    std::function<AnsiString()> Read;
    std::function<bool(const AnsiString& Numbers)> PutBackIfEmpty;
};

class TComposerPage : public QObject {
    Q_OBJECT
public:
    // SentFileName is "SendteSMS.txt", where every message sent is recorded.
    TComposerPage(QWidget* Area, TPageHost& Host, TAccount& Account, const TIniFile& Settings,
                  TIniFile& StdTexts, const QString& SentFileName, QObject* Parent);

    // Start-up: the pickers at now, the figures of an empty message.
    void FormCreate();
    // The recipients changed: their entries as they are sent, and how many
    // are domestic and foreign.
    void SetRecipients(const QList<AnsiString>& Entries, int Domestic, int Foreign);
    // The standard messages' names, as the picker offers them.
    void SetStandardMessageNames(const QStringList& Names);
    void SetExtraNumbersField(TExtraNumbersField Field) { FExtraNumbers = std::move(Field); }

    // The figures for a message of Count characters (the memo's change
    // handler counts them).
    void SetCharCount(int Count);
    void MemoBeskedTekstChange();
    void UpdateMessageInfo();
    void CheckSendSenereClick();
    void ComboBoxStandardBeskederClick();
    void BtnSendSMSClick();
    // The service's answer to the send or schedule request Id.
    void HandleSendOutcome(const AnsiString& Result, quint64 Id = 0);
    // The send or schedule request Id got no answer ("ERR") or no result
    // in it ("ERR2"); RequestLeft is false when it never reached the service.
    void HandleSendFailure(const AnsiString& Sentinel, quint64 Id, bool RequestLeft = true);
    // Records the message in "SendteSMS.txt"; returns the record's stamp.
    AnsiString LogSentMessage();

    int CharCount() const { return FCharCount; }
    int MessageCount() const { return FMessageCount; }
    int DomesticCount() const { return FDomesticCount; }
    int ForeignCount() const { return FForeignCount; }
    // Sends whose answer has not come yet.
    int PendingSends() const { return int(FPending.size()); }

signals:
    // A message was added to "SendteSMS.txt".
    void MessageRecorded();

private:
    // What a send carried, kept until its answer comes, so that a failed one
    // can be put back whatever was sent after it.
    struct TPendingSend {
        AnsiString Text;
        AnsiString ExtraNumbers;
        AnsiString Stamp; // of its record in "SendteSMS.txt"
    };
    // Not logged on: tells why, and offers what can be done. The box of no
    // number and password stays for when none are stored.
    void ExplainNotLoggedOn();
    // Asks before a send that costs more than the balance last shown; true
    // to send.
    bool CostConfirmed();
    // The line in "SendteSMS.txt" that says the send Id did not go, or may
    // not have; Error is the service's text of a refusal.
    void RecordFailure(quint64 Id, TSendFailure Failure, const AnsiString& Error = {});
    // A failed send's text back into the empty composer (never over new
    // text), and the status line saying where it is. Cause is what the
    // status line said of the failure.
    void PutBackFailedSend(quint64 Id, const AnsiString& Cause, TSendFailure Failure);
    // Sizes the figures to their texts and places them in their row.
    void PlaceFigures();
    void FillSenderNumbers();
    TPageHost& FHost;
    TAccount& FAccount;
    const TIniFile& FSettings;
    TIniFile& FStdTexts;
    QString FSentFileName;
    QComboBox* ComboBoxFraNummer;
    QCheckBox* CheckSendSenere;
    QDateEdit* SenereDate;
    QTimeEdit* SenereTime;
    QComboBox* ComboBoxStandardBeskeder;
    QPlainTextEdit* MemoBeskedTekst;
    QLabel* LabelxTegn;
    QLabel* LabelxBeskeder;
    QLabel* LabelPris;
    QPushButton* BtnSendSMS;
    QRect FFigureRow;
    int FFigureMiddleX = 0;
    int FCharCount = 0;
    int FDomesticCount = 0;
    int FForeignCount = 0;
    int FMessageCount = 0;
    qint64 FCost = 0;
    QList<AnsiString> FRecipientEntries;
    TExtraNumbersField FExtraNumbers;
    QHash<quint64, TPendingSend> FPending; // by request Id
};
