#include "logs/LogPages.h"
#include "logs/DebugLogStore.h"
#include "logs/LogFile.h"
#include "logs/LogFindBar.h"
#include "logs/LogView.h"
#include "logs/Logs.h"
#include "platform/Failure.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "service/DebugLog.h"
#include <QEvent>
#include <QKeyEvent>

TLogPage::TLogPage(QWidget* Area, const char* ViewName, TPageHost& Host, const QString& FileName,
                   const QString& Question, QObject* Parent)
    : QObject(Parent)
    , FHost(Host)
    , FView(PageControl<TLogView>(Area, ViewName))
    , FFileName(FileName)
    , FQuestion(Question)
{
    FView->SetSource(std::make_unique<TLogFile>(FileName));
    FView->viewport()->installEventFilter(this);
    new TLogFindBar(FView, Host, Area);
    FView->installEventFilter(this);
}

void TLogPage::Refresh() { FView->Refresh(); }

void TLogPage::ShowNewest() { FView->ShowNewest(); }

void TLogPage::DblClick()
{
    if (!FHost.Prompter().Question(QString::fromUtf8("Spørgsmål"), FQuestion, true)) return;
    // Emptied first: when the file cannot be written, the view stays empty
    // and the file keeps what it held.
    FView->Clear();
    WriteFileAtomic(FFileName, QByteArray());
    FView->Refresh();
}

bool TLogPage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FView->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        RunHandler(FHost.Prompter(), [this] { DblClick(); });
        return true;
    }
    // Without a mouse, Delete asks the same question.
    if (Watched == FView && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Delete && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RunHandler(FHost.Prompter(), [this] { DblClick(); });
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

TDebugLogPage::TDebugLogPage(QWidget* Area, TPageHost& Host, QObject* Parent)
    : QObject(Parent)
    , FHost(Host)
    , MemoDebugLog(PageControl<TLogView>(Area, "MemoDebugLog"))
{
    auto Store = std::make_unique<TDebugLogStore>();
    FStore = Store.get();
    MemoDebugLog->SetSource(std::move(Store));
    new TLogFindBar(MemoDebugLog, Host, Area);
}

void TDebugLogPage::Add(const AnsiString& Text, bool Outgoing)
{
    FStore->Add(DebugLogEntry(LogStamp(FHost.Now()), Text, Outgoing));
    MemoDebugLog->Refresh();
}
