#pragma once
// One import at a time away from the window's thread, with its progress
// box: the box shows only when the import takes a while, its "Annuller"
// stops the import at its next look, and the end, whatever it was, is told
// once on the window's thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;
class TContactImportThread;

class TImportRunner : public QObject {
    Q_OBJECT
public:
    // DialogParent gives the window the progress box belongs to.
    explicit TImportRunner(std::function<QWidget*()> DialogParent, QObject* Parent = nullptr);
    // An import still running stops at its next look, and nothing of it is
    // told. One stuck in a read nothing can interrupt (a pipe nobody writes
    // to) is left to end on its own: it owns its inputs and reaches nothing
    // of the window.
    ~TImportRunner() override;

    bool Running() const { return FThread != nullptr; }
    // Takes Thread over and starts it; Source is the file it reads (empty
    // for the operator's list).
    void Start(TContactImportThread* Thread, const QString& Source);
    // What "Annuller" does.
    void Cancel();

signals:
    // How far the import has read (Total -1: not known).
    void Progress(qint64 Done, qint64 Total);
    // The import ended, however it ended. Thread is deleted once this
    // returns; Running() is false already.
    void Finished(TContactImportThread& Thread, const QString& Source);

private:
    void Progressed(qint64 Done, qint64 Total);
    void Done();
    std::function<QWidget*()> FDialogParent;
    TContactImportThread* FThread = nullptr;
    QPointer<QProgressDialog> FBox;
    QString FSource;
};
