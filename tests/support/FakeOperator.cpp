/*
 * Runs a Python server as a child process for one test and talks to it over two ports, one given
 * to the program through Endpoint and one for control over plain HTTP. The constructor gets the
 * certificates, starts the script and waits until it has printed both ports; the control methods
 * need these, so a test checks Started() first. Control, State, Handshakes and Requests go through
 * ControlCall to LocalHttpCall, which blocks the calling thread until the answer or the time-out.
 */
#include "support/FakeOperator.h"
#include "support/TestDir.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <memory>

QByteArray TFakeOperator::PasswordMd5()
{
    return QCryptographicHash::hash(Password, QCryptographicHash::Md5).toHex();
}

QString TFakeOperator::ToolsDir()
{
    QString Src = SourceDir();
#ifdef PV_SOURCE_DIR_FALLBACK
    if (Src.isEmpty()) Src = QStringLiteral(PV_SOURCE_DIR_FALLBACK);
#endif
    return Src + QStringLiteral("/tools/fake-operator");
}

QString TFakeOperator::CertDir()
{
    static QMutex Lock;
    static std::unique_ptr<QTemporaryDir> Dir;
    static QString Path;
    // Held while the script runs, so that a second thread waits for the certificates and does not
    // get the path of a folder still being filled.
    QMutexLocker L(&Lock);
    // Dir is set before the script runs, so the script runs once per process whatever its outcome,
    // and later callers get the same Path.
    if (Dir) return Path;
    Dir = std::make_unique<QTemporaryDir>();
    Path = Dir->path() + QStringLiteral("/certs");
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    P.start(QStringLiteral("sh"), {ToolsDir() + QStringLiteral("/make-certs.sh"), Path});
    if (!P.waitForFinished(60000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
        qWarning("make-certs.sh failed");
    return Path;
}

TFakeOperator::TFakeOperator(TCert Cert, const QStringList& ExtraArgs)
{
    // Indexed by TCert, so the order must follow the enum: CertWrongHost is 2 and picks
    // wronghost.pem and wronghost.key.
    static const char* Names[] = {"server", "expired", "wronghost", "unknownca"};
    const QString Dir = CertDir();
    const QString Name = QString::fromLatin1(Names[Cert]);
    QStringList Args{ToolsDir() + QStringLiteral("/fake_operator.py"),
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("--cert"), Dir + '/' + Name + QStringLiteral(".pem"),
                     QStringLiteral("--key"), Dir + '/' + Name + QStringLiteral(".key"),
                     QStringLiteral("--mobile"), QString::fromLatin1(Mobile),
                     QStringLiteral("--password"), QString::fromLatin1(Password)};
    Args += ExtraArgs;
    // Only the error output is passed on to the test's own; standard output stays readable here,
    // because the ports arrive on it.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("python3"), Args);
    if (!FProcess.waitForStarted(60000)) {
        FError = QStringLiteral("python3 did not start: ") + FProcess.errorString();
        return;
    }
    QByteArray Out;
    QDeadlineTimer Deadline(120000);
    // Two line ends mean that both port lines are complete. Output may come in pieces that end in
    // the middle of a line, so it is gathered in Out and parsed afterwards.
    while (!Deadline.hasExpired() && Out.count('\n') < 2) {
        // At least 1 ms, also when the deadline passes between the loop's check and this call.
        // False can mean just a time-out, so only a process that has ended breaks the loop early.
        if (!FProcess.waitForReadyRead(int(qMax<qint64>(1, Deadline.remainingTime())))) {
            if (FProcess.state() != QProcess::Running) break;
            continue;
        }
        Out += FProcess.readAllStandardOutput();
    }
    for (const QByteArray& Line : Out.split('\n')) {
        // "PORT 4711" gives 4711. Text that is no number gives 0, which Started() takes as not
        // started.
        if (Line.startsWith("PORT ")) FPort = Line.mid(5).trimmed().toInt();
        if (Line.startsWith("CONTROL ")) FControlPort = Line.mid(8).trimmed().toInt();
    }
    if (!Started()) FError = QStringLiteral("fake operator did not report its ports: ") + QString::fromUtf8(Out);
}

TFakeOperator::~TFakeOperator()
{
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate(); // SIGTERM to this process id
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        // The second wait lets the killed process be gone before FProcess is destroyed.
        FProcess.waitForFinished(5000);
    }
}

TEndpoint TFakeOperator::Endpoint() const
{
    TEndpoint E;
    E.Host = "localhost";
    E.Port = FPort;
    // The same CA for every TCert, so tests of good and bad certificates differ only in what the
    // server presents.
    E.CaBundle = CertDir() + QStringLiteral("/ca.pem");
    return E;
}

namespace {
size_t Collect(char* Data, size_t Size, size_t Count, void* User)
{
    // Curl hands over the body in pieces, hence the append; returning any other count than it gave
    // would make it abort the transfer.
    static_cast<QByteArray*>(User)->append(Data, qsizetype(Size * Count));
    return Size * Count;
}
} // namespace

bool LocalHttpCall(const QByteArray& Url, const QByteArray* PostJson, QByteArray& Answer, long* Status)
{
    CURL* H = curl_easy_init();
    if (!H) return false;
    curl_slist* Headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(H, CURLOPT_URL, Url.constData());
    curl_easy_setopt(H, CURLOPT_PROXY, "");
    curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(H, CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(H, CURLOPT_WRITEDATA, &Answer);
    if (PostJson) {
        curl_easy_setopt(H, CURLOPT_HTTPHEADER, Headers);
        // Curl keeps only the pointer, so the bytes must stay alive until the request is done. The
        // size is given apart, so that the body is not cut at a zero byte.
        curl_easy_setopt(H, CURLOPT_POSTFIELDS, PostJson->constData());
        curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(PostJson->size()));
    }
    const CURLcode Rc = curl_easy_perform(H);
    long Code = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    curl_slist_free_all(Headers);
    curl_easy_cleanup(H);
    // Set on failure too: 0 means that no HTTP answer came, while 404 is an answer that still
    // makes the call return false.
    if (Status) *Status = Code;
    return Rc == CURLE_OK && Code == 200;
}

namespace {
// Plain HTTP to the control port on 127.0.0.1.
QByteArray ControlCall(int Port, const char* Path, const QByteArray* PostJson)
{
    QByteArray Answer;
    long Code = 0;
    if (!LocalHttpCall("http://127.0.0.1:" + QByteArray::number(Port) + Path, PostJson, Answer, &Code)) {
        qWarning("fake operator control %s failed: %ld %s", Path, Code, Answer.constData());
        return {};
    }
    return Answer;
}
} // namespace

QByteArray TFakeOperator::Control(const QByteArray& Json) const { return ControlCall(FControlPort, "/control", &Json); }

QByteArray TFakeOperator::State() const { return ControlCall(FControlPort, "/state", nullptr); }

int TFakeOperator::Handshakes() const
{
    // A failed call gives no bytes, hence no object and no value, and so ends as -1.
    return QJsonDocument::fromJson(State()).object().value(QStringLiteral("handshakes")).toInt(-1);
}

QList<QByteArray> TFakeOperator::Requests() const
{
    QList<QByteArray> R;
    const QJsonDocument D = QJsonDocument::fromJson(ControlCall(FControlPort, "/requests", nullptr));
    // Base64 carries raw bytes through JSON unchanged: "R0VU" becomes "GET".
    for (const QJsonValue& V : D.object().value(QStringLiteral("requests")).toArray())
        R.append(QByteArray::fromBase64(V.toString().toLatin1()));
    return R;
}
