#include "support/UpdateSite.h"
#include "support/FakeOperator.h"
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <curl/curl.h>

namespace {
size_t Collect(char* Data, size_t Size, size_t Count, void* User)
{
    static_cast<QByteArray*>(User)->append(Data, qsizetype(Size * Count));
    return Size * Count;
}

bool Call(const QByteArray& Url, const QByteArray* PostJson, QByteArray& Answer)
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
        curl_easy_setopt(H, CURLOPT_POSTFIELDS, PostJson->constData());
        curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(PostJson->size()));
    }
    const CURLcode Rc = curl_easy_perform(H);
    long Code = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    curl_slist_free_all(Headers);
    curl_easy_cleanup(H);
    return Rc == CURLE_OK && Code == 200;
}
} // namespace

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
    while (!Deadline.hasExpired() && !Out.contains('\n')) {
        if (!FProcess.waitForReadyRead(int(qMax<qint64>(1, Deadline.remainingTime())))) {
            if (FProcess.state() != QProcess::Running) break;
            continue;
        }
        Out += FProcess.readAllStandardOutput();
    }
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

QByteArray TUpdateSite::Url(const QByteArray& Path) const { return "http://" + Host() + Path; }

bool TUpdateSite::Control(const QByteArray& Json) const
{
    QByteArray Answer;
    return Call(Url("/_control"), &Json, Answer);
}

QList<QByteArray> TUpdateSite::Requests() const
{
    QByteArray Answer;
    QList<QByteArray> R;
    if (!Call(Url("/_requests"), nullptr, Answer)) return R;
    for (const QJsonValue& V : QJsonDocument::fromJson(Answer).object().value(QStringLiteral("requests")).toArray())
        R.append(QByteArray::fromBase64(V.toString().toLatin1()));
    return R;
}
