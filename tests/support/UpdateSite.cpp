/*
 * Runs a small Python web site as a child process for one test. The constructor waits for the port
 * the script prints; Host and Url build on that port, and Control and Requests send their calls
 * through Url to LocalHttpCall. The same port serves the program's checks and the test's control
 * calls, told apart by path.
 */
#include "support/UpdateSite.h"
#include "support/FakeOperator.h"
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


TUpdateSite::TUpdateSite()
{
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("python3"),
                   {TFakeOperator::ToolsDir() + QStringLiteral("/update_site.py"), QStringLiteral("--port"), QStringLiteral("0")});
    if (!FProcess.waitForStarted(10000)) {
        FError = QStringLiteral("python3 did not start: ") + FProcess.errorString();
        return;
    }
    QByteArray Out;
    QDeadlineTimer Deadline(15000);
    // One line end is enough here, since a single port is reported.
    while (!Deadline.hasExpired() && !Out.contains('\n')) {
        if (!FProcess.waitForReadyRead(int(qMax<qint64>(1, Deadline.remainingTime())))) {
            if (FProcess.state() != QProcess::Running) break;
            continue;
        }
        Out += FProcess.readAllStandardOutput();
    }
    // "PORT 8080" gives 8080; anything else leaves FPort at 0 and so sets the error below.
    if (Out.startsWith("PORT ")) FPort = Out.mid(5).trimmed().toInt();
    if (!Started()) FError = QStringLiteral("update site did not report its port: ") + QString::fromUtf8(Out);
}

TUpdateSite::~TUpdateSite()
{
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QByteArray TUpdateSite::Host() const { return "127.0.0.1:" + QByteArray::number(FPort); }

// Path must begin with '/', as nothing is put between it and the port.
QByteArray TUpdateSite::Url(const QByteArray& Path) const { return "http://" + Host() + Path; }

bool TUpdateSite::Control(const QByteArray& Json) const
{
    QByteArray Answer;
    return LocalHttpCall(Url("/_control"), &Json, Answer);
}

QList<QByteArray> TUpdateSite::Requests() const
{
    QByteArray Answer;
    QList<QByteArray> R;
    // An empty list can mean a failed call as well as no checks received.
    if (!LocalHttpCall(Url("/_requests"), nullptr, Answer)) return R;
    for (const QJsonValue& V : QJsonDocument::fromJson(Answer).object().value(QStringLiteral("requests")).toArray())
        R.append(QByteArray::fromBase64(V.toString().toLatin1()));
    return R;
}
