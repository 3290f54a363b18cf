#include "addressbook/ImportRunner.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ImportSummary.h"
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <memory>

TImportRunner::TImportRunner(std::function<QWidget*()> DialogParent, QObject* Parent)
    : QObject(Parent)
    , FDialogParent(std::move(DialogParent))
{
}

TImportRunner::~TImportRunner()
{
    if (!FThread) return;
    disconnect(FThread, nullptr, this, nullptr);
    FThread->Cancel();
    if (FThread->wait(2000)) delete FThread;
    else FThread->setParent(nullptr);
    FThread = nullptr;
    delete FBox.data();
}

void TImportRunner::Start(TContactImportThread* Thread, const QString& Source)
{
    FThread = Thread;
    FThread->setParent(this);
    FSource = Source;
    const bool Remote = Thread->Remote();
    auto* Box = new QProgressDialog(FDialogParent());
    FBox = Box;
    Box->setObjectName(QStringLiteral("ImportProgress"));
    // The file's name is the user's, shown as it stands.
    auto* Label = new QLabel(Box);
    Label->setTextFormat(Qt::PlainText);
    Box->setLabel(Label);
    Box->setWindowTitle(ImportCaption(Remote));
    Box->setLabelText(Remote ? QString::fromUtf8("Lægger kontakterne fra Pelko i adressebogen …")
                             : QString::fromUtf8("Læser \"%1\" …").arg(QFileInfo(Source).fileName()));
    Box->setCancelButtonText(QStringLiteral("Annuller"));
    // Not modal: the rest of the window stays usable, and a modal box would
    // run the event loop inside every step it shows, so that the end of the
    // import could come while the box is still busy showing a step.
    Box->setWindowModality(Qt::NonModal);
    Box->setAutoClose(false);
    Box->setAutoReset(false);
    // Shown only when the import takes a while; a small file comes and
    // goes without a box.
    Box->setMinimumDuration(500);
    Box->setRange(0, 1000);
    Box->setValue(0);
    connect(Box, &QProgressDialog::canceled, this, &TImportRunner::Cancel);
    connect(Thread, &TContactImportThread::Progress, this, &TImportRunner::Progressed);
    connect(Thread, &QThread::finished, this, &TImportRunner::Done);
    Thread->start();
}

void TImportRunner::Cancel()
{
    if (!FThread) return;
    FThread->Cancel();
    if (FBox) FBox->setLabelText(QString::fromUtf8("Annullerer …"));
}

void TImportRunner::Progressed(qint64 Done, qint64 Total)
{
    if (FBox && !FBox->wasCanceled()) {
        // A pipe gives no size: the box then shows that work goes on.
        if (Total <= 0) FBox->setRange(0, 0);
        else FBox->setValue(int(qMin<qint64>(1000, Done * 1000 / Total)));
        if (Total > 0 && Done >= Total) FBox->setLabelText(QString::fromUtf8("Lægger personerne i adressebogen …"));
    }
    emit Progress(Done, Total);
}

void TImportRunner::Done()
{
    std::unique_ptr<TContactImportThread> Thread(FThread);
    FThread = nullptr;
    if (!Thread) return;
    Thread->wait();
    delete FBox.data();
    const QString Source = std::exchange(FSource, QString());
    emit Finished(*Thread, Source);
}
